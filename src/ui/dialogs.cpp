#include "dialogs.h"

#include "confirm_run_box.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
QString title()
{
    return QApplication::applicationDisplayName();
}
} // namespace

void QtDialogs::error(const QString& text)
{
    QMessageBox::critical(m_parent, title(), text, QMessageBox::Ok);
}

void QtDialogs::warning(const QString& text)
{
    QMessageBox::warning(m_parent, title(), text, QMessageBox::Ok);
}

void QtDialogs::information(const QString& text)
{
    QMessageBox::information(m_parent, title(), text, QMessageBox::Ok);
}

RunAnswer QtDialogs::confirmRun(const RunConfirmation& confirmation)
{
    QtDialogs overBox;
    ConfirmRunBox box(confirmation, overBox, m_parent);
    // The boxes "Save script…" opens stand over the confirmation, not behind it.
    overBox.setParent(&box);
    box.setWindowTitle(title());
    box.exec();
    return box.answer();
}

std::optional<QString> QtDialogs::inputBox(const QString& caption, const QString& prompt, const QString& value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, caption, prompt, QLineEdit::Normal, value, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> QtDialogs::saveFileName(const QString& caption, const QString& proposedPath,
                                               const QString& filter, QString* selectedFilter)
{
    const QString path = QFileDialog::getSaveFileName(m_parent, caption, proposedPath, filter, selectedFilter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}
