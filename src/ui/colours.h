#pragma once

#include <QColor>

// The console's few colours, in one place: white work surfaces, light grey bars, one blue accent.
// The palette, the drawn icons and indicator and every window's style sheet take them from here.
namespace colours {
inline const QColor Accent(0x1f, 0x6f, 0xd1);
inline const QColor AccentHover(0x19, 0x5f, 0xb4);
inline const QColor AccentDisabled(0x9d, 0xbb, 0xe4);
inline const QColor Ink(0x3a, 0x44, 0x50);
inline const QColor LogInk(0x2b, 0x33, 0x3c);
inline const QColor Muted(0x8a, 0x93, 0x9d);
inline const QColor Surface(0xff, 0xff, 0xff);
inline const QColor Bar(0xf3, 0xf5, 0xf7);
inline const QColor Line(0xdd, 0xe2, 0xe8);
inline const QColor FieldBorder(0xc9, 0xd0, 0xd8);
inline const QColor FieldDisabled(0xee, 0xf0, 0xf2);
inline const QColor AlternateBase(0xf7, 0xf9, 0xfb);
inline const QColor ButtonFace(0xfb, 0xfc, 0xfd);
inline const QColor Track(0xdd, 0xe3, 0xea);
} // namespace colours
