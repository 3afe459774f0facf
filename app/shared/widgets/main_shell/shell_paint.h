#pragma once

// Drawing helpers shared by the side rail and the bottom bar: the entry icons and the count
// badge.

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace varnek {

struct NavDestination;

// An entry's icon in `box` in `colour`; turned round in a right-to-left layout when the entry
// says so.
void paintNavIcon(QPainter& painter, const QRectF& box, const NavDestination& destination,
                  const QColor& colour, Qt::LayoutDirection direction);

// The count badge pinned at the top end corner of an icon box; nothing below 1.
// `rightToLeft` puts the end corner on the left.
void paintCountBadge(QPainter& painter, const QRectF& iconBox, int count, bool onBrand,
                     bool rightToLeft, const QColor& brand, const QColor& danger,
                     const QColor& surface, const QColor& ink);

} // namespace varnek
