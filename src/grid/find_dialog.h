#pragma once

#include "find_text.h"

#include <QDialog>

#include <array>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ResultsGrid;

// The grid's modeless find dialog. "Ok" finds the first match, then each next one; when the text,
// a choice or an option changes, the search starts over. The grid's cursor moves to each match and
// the dialog moves beside it.
class AdvGridFindDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdvGridFindDialog)

public:
    explicit AdvGridFindDialog(ResultsGrid* grid, QWidget* parent = nullptr);

    void setGrid(ResultsGrid* grid);
    // What "Ok" does.
    void findNext();
    // Puts the dialog beside a rectangle given in global coordinates, inside the screen, not over it.
    void placeBeside(const QRect& globalRect);

    QLineEdit* textEdit() const { return m_text; }
    QRadioButton* directionButton(find_text::Direction d) const { return m_directions[size_t(d)]; }
    QRadioButton* scopeButton(find_text::Scope s) const { return m_scopes[size_t(s)]; }
    enum Option { CaseSensitive, WholeWords, FromFirstChar, IgnoreHtml, FixedCells, Wildcards };
    QCheckBox* optionBox(Option o) const { return m_options[size_t(o)]; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    find_text::Options options() const;
    find_text::Direction direction() const;
    find_text::Scope scope() const;

private:
    void restart() { m_last.reset(); }

    ResultsGrid* m_grid;
    QLineEdit* m_text;
    std::array<QRadioButton*, 4> m_directions{};
    std::array<QRadioButton*, 4> m_scopes{};
    std::array<QCheckBox*, 6> m_options{};
    QPushButton* m_ok;
    QPushButton* m_cancel;
    std::optional<find_text::Cell> m_last;
};
