#pragma once

// The brand gradient shared by the brand logo and the default gradient button, and the
// tinting of monochrome icons that the theme components draw in one colour.

#include <QColor>
#include <QIcon>
#include <QLinearGradient>
#include <QPixmap>

namespace varnek {

// Top-left to bottom-right of `rect`: 0xFF14204F at 0, 0xFF1E45E0 at 0.55, 0xFF2D5BFF at 1.
QLinearGradient brandGradient(const QRectF& rect);
// The icon's shape filled with `colour`, `size` logical pixels square.
QPixmap tintedIcon(const QIcon& icon, const QColor& colour, int size, qreal devicePixelRatio = 1.0);

} // namespace varnek
