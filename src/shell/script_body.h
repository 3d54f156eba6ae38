#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <ostream>

namespace envelope {

// The lines of a script. Most are text; the array lines of a bulk action, a million values long,
// are held as the UTF-8 bytes they were built as (quoting::quotedArrayLinesUtf8): written to the
// file without a conversion, and half the memory of UTF-16. A copy shares the lines, so a real and
// a test body hold one array line between them. Read as text, a UTF-8 line gives the text it encodes.
class ScriptBody {
public:
    ScriptBody() = default;
    ScriptBody(const QStringList& lines); // NOLINT: every text-only script converts implicitly
    ScriptBody(std::initializer_list<QString> lines);

    void append(const QString& line);
    void append(const ScriptBody& lines);
    void appendUtf8(const QByteArray& line);

    qsizetype size() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    bool isUtf8(qsizetype i) const { return m_lines[i].isUtf8; }
    // The line as held: text for a text line, bytes for a UTF-8 line (the other is empty).
    const QString& textLine(qsizetype i) const { return m_lines[i].text; }
    const QByteArray& utf8Line(qsizetype i) const { return m_lines[i].utf8; }

    // Line i as text, whichever way it is held.
    QString operator[](qsizetype i) const;
    ScriptBody mid(qsizetype from, qsizetype count = -1) const;
    QStringList text() const;

    friend ScriptBody operator+(ScriptBody a, const ScriptBody& b)
    {
        a.append(b);
        return a;
    }
    friend bool operator==(const ScriptBody& a, const ScriptBody& b);
    friend bool operator!=(const ScriptBody& a, const ScriptBody& b) { return !(a == b); }
    // For test failures.
    friend void PrintTo(const ScriptBody& body, std::ostream* out);

private:
    struct Line {
        QString text;
        QByteArray utf8;
        bool isUtf8 = false;
    };
    QList<Line> m_lines;
};

} // namespace envelope
