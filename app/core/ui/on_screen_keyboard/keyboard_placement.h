#pragma once

// Where the floating keyboard sits: its size limits, its first place, keeping it on the
// screen, and moving it off the field it types into. All in logical pixels of the window,
// y growing downwards.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace varnek {

struct KeyboardScreen
{
    QSizeF size;            // W x H
    double topInset = 0;    // T
    double bottomInset = 0; // B
};

inline constexpr double kKeyboardMinWidth = 380;
inline constexpr double kKeyboardMaxWidth = 900;
inline constexpr double kKeyboardMinHeight = 220;
inline constexpr double kKeyboardMaxHeight = 500;

// Width into [380, 900], height into [220, 500].
QSizeF clampKeyboardSize(QSizeF size);

// A keyboard without a place yet: centred, its bottom edge 24 above the bottom inset.
QPointF initialKeyboardPosition(const KeyboardScreen& screen, QSizeF keyboard);

// x into [0, max(0, W - w)], y into [0, max(0, H - h)].
QPointF clampKeyboardToScreen(QPointF position, QSizeF screen, QSizeF keyboard);

// The place that keeps the keyboard off `field` (the field's box; a guard of 14 is added
// here), or nullopt when it should stay where it is: it does not cover the guard, or the
// better place is 4 or less away.
std::optional<QPointF> keyboardPlaceAvoiding(const KeyboardScreen& screen, QSizeF keyboard,
                                             std::optional<QPointF> current, QRectF field);

} // namespace varnek
