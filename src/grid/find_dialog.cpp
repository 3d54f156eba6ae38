#include "find_dialog.h"

#include "results_grid.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

AdvGridFindDialog::AdvGridFindDialog(ResultsGrid* grid, QWidget* parent) : QDialog(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("AdvGridFindDialog1"));
    setWindowTitle(QStringLiteral("Find text"));
    setModal(false);

    auto* label = new QLabel(QStringLiteral("Text to find"), this);
    m_text = new QLineEdit(this);
    label->setBuddy(m_text);
    m_text->setAccessibleName(QStringLiteral("Text to find"));

    auto* directionGroup = new QGroupBox(QStringLiteral("Direction"), this);
    auto* directionLayout = new QVBoxLayout(directionGroup);
    const std::array<QString, 4> directionTexts{
        QStringLiteral("Forward (top to bottom)"), QStringLiteral("Forward (left to right)"),
        QStringLiteral("Backward (bottom to top)"), QStringLiteral("Backward (right to left)")};
    for (size_t i = 0; i < directionTexts.size(); ++i) {
        m_directions[i] = new QRadioButton(directionTexts[i], directionGroup);
        directionLayout->addWidget(m_directions[i]);
    }
    m_directions[0]->setChecked(true);

    auto* scopeGroup = new QGroupBox(QStringLiteral("Scope"), this);
    auto* scopeLayout = new QVBoxLayout(scopeGroup);
    const std::array<QString, 4> scopeTexts{QStringLiteral("All cells"), QStringLiteral("Current row only"),
                                            QStringLiteral("Current column only"), QStringLiteral("Selected cells")};
    for (size_t i = 0; i < scopeTexts.size(); ++i) {
        m_scopes[i] = new QRadioButton(scopeTexts[i], scopeGroup);
        scopeLayout->addWidget(m_scopes[i]);
    }
    m_scopes[0]->setChecked(true);

    auto* optionGroup = new QGroupBox(QStringLiteral("Options"), this);
    auto* optionLayout = new QGridLayout(optionGroup);
    const std::array<QString, 6> optionTexts{
        QStringLiteral("&Case sensitive"),        QStringLiteral("&Whole words only"),
        QStringLiteral("&Match from first char"), QStringLiteral("&Ignore HTML tags"),
        QStringLiteral("&Find in fixed cells"),   QStringLiteral("Match with &wildcards")};
    for (size_t i = 0; i < optionTexts.size(); ++i) {
        m_options[i] = new QCheckBox(optionTexts[i], optionGroup);
        optionLayout->addWidget(m_options[i], int(i % 3), int(i / 3));
    }

    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_ok->setDefault(true);
    m_ok->setEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_text, 1);
    auto* groups = new QHBoxLayout;
    groups->addWidget(directionGroup);
    groups->addWidget(scopeGroup);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(groups);
    layout->addWidget(optionGroup);
    layout->addLayout(buttons);

    connect(m_text, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_ok->setEnabled(!text.isEmpty());
        restart();
    });
    for (QRadioButton* b : m_directions)
        connect(b, &QRadioButton::toggled, this, [this] { restart(); });
    for (QRadioButton* b : m_scopes)
        connect(b, &QRadioButton::toggled, this, [this] { restart(); });
    for (QCheckBox* b : m_options)
        connect(b, &QCheckBox::toggled, this, [this] { restart(); });
    connect(m_ok, &QPushButton::clicked, this, &AdvGridFindDialog::findNext);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void AdvGridFindDialog::setGrid(ResultsGrid* grid)
{
    m_grid = grid;
    restart();
}

find_text::Options AdvGridFindDialog::options() const
{
    find_text::Options o;
    o.caseSensitive = m_options[CaseSensitive]->isChecked();
    o.wholeWords = m_options[WholeWords]->isChecked();
    o.fromFirstChar = m_options[FromFirstChar]->isChecked();
    o.ignoreHtmlTags = m_options[IgnoreHtml]->isChecked();
    o.fixedCells = m_options[FixedCells]->isChecked();
    o.wildcards = m_options[Wildcards]->isChecked();
    return o;
}

find_text::Direction AdvGridFindDialog::direction() const
{
    for (size_t i = 0; i < m_directions.size(); ++i)
        if (m_directions[i]->isChecked())
            return find_text::Direction(i);
    return find_text::Direction::TopToBottom;
}

find_text::Scope AdvGridFindDialog::scope() const
{
    for (size_t i = 0; i < m_scopes.size(); ++i)
        if (m_scopes[i]->isChecked())
            return find_text::Scope(i);
    return find_text::Scope::AllCells;
}

void AdvGridFindDialog::findNext()
{
    const QString text = m_text->text();
    if (!m_grid || text.isEmpty())
        return;
    const bool continuing = m_last.has_value();
    const auto found = m_grid->findText(text, options(), direction(), scope(), m_last);
    if (found) {
        m_last = found;
        placeBeside(m_grid->globalCellRect(found->row, found->column));
        return;
    }
    m_last.reset();
    const QString message =
        continuing ? QStringLiteral("No more occurrences of text ") : QStringLiteral("Could not find text");
    m_grid->showInformation(message + QStringLiteral(" \n\"") + text + QLatin1Char('"'));
}

void AdvGridFindDialog::placeBeside(const QRect& cell)
{
    if (cell.isEmpty())
        return;
    const QScreen* screen = m_grid ? m_grid->screen() : this->screen();
    const QRect area =
        screen ? screen->availableGeometry() : QRect(cell.topLeft() - QPoint(2000, 2000), QSize(4000, 4000));
    const QSize size = frameGeometry().size().expandedTo(sizeHint());
    constexpr int gap = 16;
    const int y = std::clamp(cell.center().y() - size.height() / 2, area.top(),
                             std::max(area.top(), area.bottom() - size.height() + 1));
    const int x = std::clamp(cell.center().x() - size.width() / 2, area.left(),
                             std::max(area.left(), area.right() - size.width() + 1));
    const std::array<QPoint, 4> candidates{QPoint(cell.right() + gap, y), QPoint(cell.left() - gap - size.width(), y),
                                           QPoint(x, cell.bottom() + gap), QPoint(x, cell.top() - gap - size.height())};
    QPoint chosen = candidates[0];
    for (const QPoint& p : candidates) {
        if (area.contains(QRect(p, size))) {
            chosen = p;
            break;
        }
    }
    move(chosen);
}
