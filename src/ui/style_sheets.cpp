#include "style_sheets.h"

#include "colours.h"

#include <QColor>
#include <QStringList>

namespace ui {

namespace {

// Puts the palette's colours in for their @names.
QString withColours(QString sheet)
{
    // Longer names first, so that @accent does not eat the start of @accentHover.
    const std::pair<const char*, const QColor&> names[] = {
        {"@accentDisabled", colours::AccentDisabled},
        {"@accentHover", colours::AccentHover},
        {"@accent", colours::Accent},
        {"@fieldDisabled", colours::FieldDisabled},
        {"@fieldBorder", colours::FieldBorder},
        {"@logInk", colours::LogInk},
        {"@ink", colours::Ink},
        {"@muted", colours::Muted},
        {"@surface", colours::Surface},
        {"@bar", colours::Bar},
        {"@line", colours::Line},
    };
    for (const auto& [name, colour] : names)
        sheet.replace(QLatin1String(name), colour.name());
    return sheet;
}

const char* BottomBar = R"(
QWidget#bottomBar { background: @bar; border-top: 1px solid @line; })";

const char* LogPanel = R"(
QToolButton#captionBar { background: @bar; border: none; border-top: 1px solid @line; border-bottom: 1px solid @line; text-align: left; color: @ink; font-weight: bold; }
QPlainTextEdit#Memo1 { background: @surface; border: none; font-family: "DejaVu Sans Mono", "Consolas", monospace; font-size: 12px; color: @logInk; })";

// The window's one accent button: the given selector, and whether it darkens under the mouse.
QString accentButton(const QString& selector, bool hover)
{
    QString rules = selector + QStringLiteral(" { background: @accent; color: @surface; border: none; border-radius: "
                                              "4px; font-weight: bold; padding: 6px 22px; }\n");
    if (hover)
        rules += selector + QStringLiteral(":hover { background: @accentHover; }\n");
    rules += selector + QStringLiteral(":disabled { background: @accentDisabled; }");
    return QStringLiteral("\n") + rules;
}

} // namespace

QString mainWindowStyleSheet()
{
    return withColours(QStringLiteral(R"(
QMainWindow, QWidget#centralWidget { background: @surface; }
QWidget#topBar { background: @bar; border-bottom: 1px solid @line; })") +
                       QLatin1String(BottomBar) + QStringLiteral(R"(
QWidget#statusStrip { background: @surface; })") +
                       accentButton(QStringLiteral("QWidget#topBar QPushButton#BtnStart"), true) + QStringLiteral(R"(
QToolButton#BtnSearchAD, QToolButton#BtnOU { background: @surface; border: 1px solid @fieldBorder; border-radius: 3px; }
QToolButton#BtnSearchAD:hover, QToolButton#BtnOU:hover { border-color: @accent; }
QToolButton#BtnSearchAD:disabled, QToolButton#BtnOU:disabled { background: @fieldDisabled; })") +
                       QLatin1String(LogPanel) + QStringLiteral(R"(
QLabel#sLabel3 { color: @muted; }
QLabel#sLabel4 { color: @accent; text-decoration: underline; }
QLabel#Records_found { color: @ink; }
)"));
}

QString moveDialogStyleSheet()
{
    return withColours(QStringLiteral(R"(
QWidget#columnHeader { background: @bar; border-bottom: 1px solid @line; color: @ink; font-weight: bold; })") +
                       QLatin1String(BottomBar) + QLatin1String(LogPanel) +
                       accentButton(QStringLiteral("QPushButton#BtnMove"), false) + QStringLiteral("\n"));
}

} // namespace ui
