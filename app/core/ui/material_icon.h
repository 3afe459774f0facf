#pragma once

// The program's one icon set: the Material Icons font carried in the resources, an icon by
// its name ("lock", "grid_view", "qr_code_scanner"). The font's ligatures turn the name into
// the icon, so any icon the font has is at hand without a table of code points.
//
// Names may carry the `_rounded`, `_outlined` or `_outline` suffix of other Material sets;
// the font has one style, so the suffix is dropped (an `_outline` icon the font does carry,
// such as "delete_outline", stays the distinct icon it is). A name the font does not know
// draws nothing.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace varnek {

// The name the font is asked for: `name` without its style suffix.
QString materialIconName(QStringView name);

// Whether the font draws an icon for `name` (suffix allowed).
bool hasMaterialIcon(QStringView name);

// Whether `name` points one way (arrows, chevrons, backspace) and so turns round in a
// right-to-left layout.
bool isDirectionalMaterialIcon(QStringView name);

// Paints the icon centred in `box` (its shorter side is the icon's size) in `colour`.
// `direction` right to left mirrors a directional icon; others are drawn as they are.
void paintMaterialIcon(QPainter& painter, const QRectF& box, QStringView name, const QColor& colour,
                       Qt::LayoutDirection direction = Qt::LeftToRight);

// The icon at `size` logical pixels on transparent.
QPixmap materialIconPixmap(QStringView name, int size, const QColor& colour,
                           qreal devicePixelRatio = 2.0,
                           Qt::LayoutDirection direction = Qt::LeftToRight);

// The icon as a QIcon that draws sharp at any size; in the disabled mode at 38% of
// `colour`'s opacity.
QIcon materialIcon(QStringView name, const QColor& colour,
                   Qt::LayoutDirection direction = Qt::LeftToRight);

// A pixmap of `icon` at `size` logical pixels, every opaque pixel turned to `colour`: how an
// icon handed to a component (toast, empty state, key figure) takes that component's accent.
QPixmap tintedIconPixmap(const QIcon& icon, int size, const QColor& colour, qreal devicePixelRatio);

} // namespace varnek
