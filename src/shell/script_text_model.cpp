#include "script_text_model.h"

#include <algorithm>
#include <string_view>
#include <type_traits>

ScriptTextModel::ScriptTextModel(QObject* parent) : QAbstractListModel(parent) {}

namespace {
qsizetype findNewline(QStringView line, qsizetype from)
{
    return line.indexOf(u'\n', from);
}

qsizetype findNewline(std::string_view line, qsizetype from)
{
    const size_t at = line.find('\n', size_t(from));
    return at == std::string_view::npos ? -1 : qsizetype(at);
}

// Where the pieces of one line start: rows split at its line breaks (a CR before an LF dropped) and
// every PieceLength characters, never between the two halves of a surrogate pair. Text is a
// QStringView or, for a line of ASCII bytes, a std::string_view; an ASCII byte is one character.
template <typename Text, typename Add> void splitLine(Text line, Add&& add)
{
    const auto size = qsizetype(line.size());
    qsizetype from = 0;
    while (true) {
        const qsizetype newline = findNewline(line, from);
        qsizetype end = newline < 0 ? size : newline;
        if (end > from && line[end - 1] == u'\r')
            --end;
        bool continuation = false;
        qsizetype start = from;
        do {
            qsizetype length = std::min(ScriptTextModel::PieceLength, end - start);
            if constexpr (std::is_same_v<Text, QStringView>) {
                // A piece never ends between the two halves of a character outside the BMP.
                if (start + length < end && line[start + length - 1].isHighSurrogate())
                    --length;
            }
            add(start, length, continuation);
            start += length;
            continuation = true;
        } while (start < end);
        if (newline < 0)
            break;
        from = newline + 1;
    }
}

bool asciiOnly(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
} // namespace

void ScriptTextModel::setLines(const envelope::ScriptBody& lines)
{
    beginResetModel();
    m_lines = lines;
    m_text.clear();
    m_ascii.clear();
    m_pieces.clear();
    for (qsizetype l = 0; l < m_lines.size(); ++l) {
        const auto add = [this, l](qsizetype start, qsizetype length, bool continuation) {
            m_pieces.append({l, start, length, continuation});
        };
        const bool ascii = m_lines.isUtf8(l) && asciiOnly(m_lines.utf8Line(l));
        m_ascii.append(ascii);
        if (ascii) {
            m_text.append(QString());
            const QByteArray& bytes = m_lines.utf8Line(l);
            splitLine(std::string_view(bytes.constData(), size_t(bytes.size())), add);
        } else {
            m_text.append(m_lines[l]);
            splitLine(QStringView(m_text.constLast()), add);
        }
    }
    endResetModel();
}

int ScriptTextModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_pieces.size());
}

QVariant ScriptTextModel::data(const QModelIndex& index, int role) const
{
    if ((role != Qt::DisplayRole && role != ShownTextRole) ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Piece& p = m_pieces[index.row()];
    QString text = m_ascii[p.line] ? QString::fromLatin1(m_lines.utf8Line(p.line).constData() + p.start, p.length)
                                   : m_text[p.line].mid(p.start, p.length);
    if (role == ShownTextRole && p.continuation)
        text.prepend(QString(ContinuationMark) + u' ');
    return text;
}

QString ScriptTextModel::linesText(const QList<int>& rows) const
{
    QList<qsizetype> lines;
    lines.reserve(rows.size());
    for (const int row : rows)
        if (row >= 0 && row < m_pieces.size())
            lines.append(m_pieces[row].line);
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    QString text;
    for (const qsizetype line : lines)
        text += m_lines[line] + u'\n';
    return text;
}

QString ScriptTextModel::wholeText() const
{
    QString text;
    for (qsizetype line = 0; line < m_lines.size(); ++line)
        text += m_lines[line] + u'\n';
    return text;
}

bool ScriptTextModel::continuesLine(int row) const
{
    return row >= 0 && row < m_pieces.size() && m_pieces[row].continuation;
}
