#pragma once

// Small painting helpers the shared components have in common: fonts given in logical
// pixels with fractional sizes, and soft shadows painted by hand where a widget draws its
// own card (a graphics effect would fight the fade of an entrance animation).

#include <QColor>
#include <QFont>
#include <QPointF>

class QPainter;
class QPainterPath;

namespace varnek {

// `base` at `pixels` logical pixels (13.5 stays 13.5) and the CSS-like `weight` (100-900).
QFont vkFont(const QFont& base, double pixels, int weight);

// A shadow of `shape` moved by `offset`, spread over about `blur` pixels, darkest `colour`.
// Paints nothing while effects are off.
void paintSoftShadow(QPainter& painter, const QPainterPath& shape, const QColor& colour,
                     QPointF offset, double blur);

QColor withAlpha(QColor colour, double opacity);

// The outline of `lines` drawn with a round pen `width` units wide: line icons become
// shapes that fill in any colour.
QPainterPath stroked(const QPainterPath& lines, double width = 2.0);

} // namespace varnek
