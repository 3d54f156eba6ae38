#pragma once

#include "script_body.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

// The text of a script as the rows of a list view, for the confirmation's "Show script…". A
// million-row action writes its values into one line of some 40 million characters; no text view
// lays that out quickly, so every row here is one line of the script, or a piece of at most
// PieceLength characters of a longer one, and a view with uniform row heights shows any of them at
// the cost of the few on screen. A line break inside a line (a cell's own, kept within its quotes)
// starts a new row, as it starts a new line of the file. Only an index of the pieces is kept; the
// text is the caller's lines, shared, not copied (a UTF-8 line of ASCII is shown from its bytes; one
// with other characters is decoded once). What is copied is always whole lines of the script.
class ScriptTextModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptTextModel)

public:
    static constexpr qsizetype PieceLength = 160;
    // Leads a row that goes on the line of the row before, so the pieces of one line do not read as
    // lines of their own.
    static constexpr QChar ContinuationMark = u'\u21AA';
    // The row as shown: its piece, led by ContinuationMark and a space when it continues a line.
    static constexpr int ShownTextRole = Qt::UserRole + 1;

    explicit ScriptTextModel(QObject* parent = nullptr);

    void setLines(const envelope::ScriptBody& lines);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Whether the row goes on the line of the row before it (a piece of a long line).
    bool continuesLine(int row) const;

    // The lines the rows belong to, each whole and once, in the script's order, each ended by a line
    // break: what Copy puts on the clipboard for the selected rows.
    QString linesText(const QList<int>& rows) const;
    // Every line, each ended by a line break.
    QString wholeText() const;

private:
    struct Piece {
        qsizetype line;
        qsizetype start;
        qsizetype length;
        bool continuation;
    };
    envelope::ScriptBody m_lines;
    // Per line: its text when it is held as text or decoded; empty for an ASCII UTF-8 line.
    QStringList m_text;
    QList<bool> m_ascii;
    QList<Piece> m_pieces;
};
