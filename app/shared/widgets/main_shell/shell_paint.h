#pragma once

// Drawing helpers shared by the side rail and the bottom bar: the entry icons, the small
// line glyphs of the rail's buttons and the count badge.

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace varnek {

struct NavDestination;

// An entry's icon in `box`: the label's first letter in a rounded frame, outlined when not
// selected and filled when selected (the program carries no icon font).
void paintNavIcon(QPainter& painter, const QRectF& box, const NavDestination& destination,
                  const QString& label, bool selected, const QColor& colour);

enum class ShellGlyph {
    logout,
    chevronLeft,
    chevronRight,
    minimize,
    fullscreen,
    fullscreenExit,
    close,
    person,
    cloud,
    lan
};

void paintShellGlyph(QPainter& painter, const QRectF& box, ShellGlyph glyph, const QColor& colour);

// The count badge pinned at the top end corner of an icon box; nothing below 1.
// `rightToLeft` puts the end corner on the left.
void paintCountBadge(QPainter& painter, const QRectF& iconBox, int count, bool onBrand,
                     bool rightToLeft, const QColor& brand, const QColor& danger,
                     const QColor& surface);

} // namespace varnek
