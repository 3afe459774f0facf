#pragma once

// The brand gradient shared by the brand logo and the default gradient button, and the
// tinting of monochrome icons that the theme components draw in one colour.

#include <QColor>
#include <QIcon>
#include <QLinearGradient>
#include <QPixmap>

namespace varnek {

// Top-left to bottom-right of `rect`: the logo gradient's start at 0, middle at 0.55, end at 1.
QLinearGradient brandGradient(const QRectF& rect);
// The icon's shape filled with `colour`, `size` logical pixels square.
QPixmap tintedIcon(const QIcon& icon, const QColor& colour, int size, qreal devicePixelRatio = 1.0);

} // namespace varnek
