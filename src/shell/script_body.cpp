#include "script_body.h"

namespace envelope {

ScriptBody::ScriptBody(const QStringList& lines)
{
    m_lines.reserve(lines.size());
    for (const QString& line : lines)
        append(line);
}

ScriptBody::ScriptBody(std::initializer_list<QString> lines)
{
    m_lines.reserve(qsizetype(lines.size()));
    for (const QString& line : lines)
        append(line);
}

void ScriptBody::append(const QString& line)
{
    m_lines.append({line, {}, false});
}

void ScriptBody::append(const ScriptBody& lines)
{
    m_lines.append(lines.m_lines);
}

void ScriptBody::appendUtf8(const QByteArray& line)
{
    m_lines.append({{}, line, true});
}

QString ScriptBody::operator[](qsizetype i) const
{
    const Line& line = m_lines[i];
    return line.isUtf8 ? QString::fromUtf8(line.utf8) : line.text;
}

ScriptBody ScriptBody::mid(qsizetype from, qsizetype count) const
{
    ScriptBody part;
    part.m_lines = m_lines.mid(from, count);
    return part;
}

QStringList ScriptBody::text() const
{
    QStringList lines;
    lines.reserve(m_lines.size());
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        lines.append((*this)[i]);
    return lines;
}

bool operator==(const ScriptBody& a, const ScriptBody& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const ScriptBody::Line& x = a.m_lines[i];
        const ScriptBody::Line& y = b.m_lines[i];
        if (x.isUtf8 && y.isUtf8 ? x.utf8 != y.utf8 : a[i] != b[i])
            return false;
    }
    return true;
}

void PrintTo(const ScriptBody& body, std::ostream* out)
{
    *out << body.text().join(u'\n').toStdString();
}

} // namespace envelope
