#pragma once

// The handful of rounded glyphs the shared components draw (toast kinds, the delete badge,
// the chat fallback, the pages' toolbar and list glyphs), painted as paths so they stay
// sharp at any size and in any colour without an icon font.

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

namespace varnek {

enum class VkGlyph {
    checkCircle,
    info,
    warning,
    error,
    deleteOutline,
    deleteFilled,
    chat,
    // Line glyphs of the pages: toolbar actions, task kinds, key figures, locks.
    check,
    history,
    pdf,
    refresh,
    filter,
    people,
    trophy,
    inventory,
    truck,
    starOutline,
    cartPlus,
    lockClosed,
    lockOpen,
};

// Paints `glyph` filling `box` (a square) in `colour`.
void paintVkGlyph(QPainter& painter, const QRectF& box, VkGlyph glyph, const QColor& colour);

// The glyph as an icon, black on transparent; drawn tinted by whoever shows it.
QIcon vkGlyphIcon(VkGlyph glyph);

// A pixmap of `icon` at `size` logical pixels, every opaque pixel turned to `colour`: how a
// glyph icon takes the accent colour of whatever shows it.
QPixmap tintedIconPixmap(const QIcon& icon, int size, const QColor& colour, qreal devicePixelRatio);

} // namespace varnek
