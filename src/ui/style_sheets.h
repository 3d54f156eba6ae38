#pragma once

#include <QString>

// The windows' style sheets, written with the colours of colours.h. The rules both windows share
// (the bottom bar, the log panel's caption and memo, the accent button) are written once.
namespace ui {

// The main window (TForm1): the bars, the Execute button, the picture buttons, the log, the credits.
QString mainWindowStyleSheet();

// The move dialog (TForm2): the column headers, the bottom bar, the log and the Move button.
QString moveDialogStyleSheet();

} // namespace ui
