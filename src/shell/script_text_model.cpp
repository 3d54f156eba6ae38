#include "script_text_model.h"

#include <algorithm>

ScriptTextModel::ScriptTextModel(QObject* parent) : QAbstractListModel(parent) {}

void ScriptTextModel::setLines(const QStringList& lines)
{
    beginResetModel();
    m_lines = lines;
    m_pieces.clear();
    for (qsizetype l = 0; l < m_lines.size(); ++l) {
        const QStringView line = m_lines.at(l);
        qsizetype from = 0;
        while (true) {
            const qsizetype newline = line.indexOf(u'\n', from);
            qsizetype end = newline < 0 ? line.size() : newline;
            if (end > from && line[end - 1] == u'\r')
                --end;
            bool continuation = false;
            qsizetype start = from;
            do {
                qsizetype length = std::min(PieceLength, end - start);
                // A piece never ends between the two halves of a character outside the BMP.
                if (start + length < end && line[start + length - 1].isHighSurrogate())
                    --length;
                m_pieces.append({l, start, length, continuation});
                start += length;
                continuation = true;
            } while (start < end);
            if (newline < 0)
                break;
            from = newline + 1;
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
    if (role != Qt::DisplayRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Piece& p = m_pieces[index.row()];
    return m_lines[p.line].mid(p.start, p.length);
}

bool ScriptTextModel::continuesLine(int row) const
{
    return row >= 0 && row < m_pieces.size() && m_pieces[row].continuation;
}
