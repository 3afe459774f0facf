#include "core/ui/on_screen_keyboard/keyboard_placement.h"

#include <QList>

#include <algorithm>
#include <limits>

namespace varnek {

namespace {

// Touching edges do not overlap.
bool overlaps(const QRectF& a, const QRectF& b)
{
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom()
           && b.top() < a.bottom();
}

double overlapArea(const QRectF& a, const QRectF& b)
{
    const double w = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    const double h = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return w > 0 && h > 0 ? w * h : 0;
}

double squaredDistance(QPointF a, QPointF b)
{
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

} // namespace

QSizeF clampKeyboardSize(QSizeF size)
{
    return QSizeF(std::clamp(size.width(), kKeyboardMinWidth, kKeyboardMaxWidth),
                  std::clamp(size.height(), kKeyboardMinHeight, kKeyboardMaxHeight));
}

QPointF initialKeyboardPosition(const KeyboardScreen& screen, QSizeF keyboard)
{
    return QPointF((screen.size.width() - keyboard.width()) / 2,
                   screen.size.height() - keyboard.height() - 24 - screen.bottomInset);
}

QPointF clampKeyboardToScreen(QPointF position, QSizeF screen, QSizeF keyboard)
{
    return QPointF(
        std::clamp(position.x(), 0.0, std::max(0.0, screen.width() - keyboard.width())),
        std::clamp(position.y(), 0.0, std::max(0.0, screen.height() - keyboard.height())));
}

std::optional<QPointF> keyboardPlaceAvoiding(const KeyboardScreen& screen, QSizeF keyboard,
                                             std::optional<QPointF> current, QRectF field)
{
    const double W = screen.size.width();
    const double H = screen.size.height();
    const double w = keyboard.width();
    const double h = keyboard.height();
    const QRectF guard = field.adjusted(-14, -14, 14, 14);
    const double maxX = std::max(12.0, W - w - 12);
    const double minY = screen.topInset + 12;
    const double maxY = std::max(minY, H - h - screen.bottomInset - 12);
    const QPointF c = current.value_or(QPointF((W - w) / 2, maxY));
    auto rectAt = [&](QPointF p) { return QRectF(p, keyboard); };

    if (!overlaps(rectAt(c), guard))
        return std::nullopt;

    const double centredX = (W - w) / 2;
    QList<QPointF> candidates;
    if (guard.bottom() + 12 <= maxY)
        candidates << QPointF(c.x(), guard.bottom() + 12) << QPointF(centredX, guard.bottom() + 12);
    if (guard.top() - h - 12 >= minY)
        candidates << QPointF(c.x(), guard.top() - h - 12)
                   << QPointF(centredX, guard.top() - h - 12);
    const double xL = guard.left() - w - 16;
    if (xL >= 12)
        candidates << QPointF(xL, c.y()) << QPointF(xL, maxY) << QPointF(xL, minY);
    const double xR = guard.right() + 16;
    if (xR <= maxX)
        candidates << QPointF(xR, c.y()) << QPointF(xR, maxY) << QPointF(xR, minY);
    candidates << QPointF(12, maxY) << QPointF(maxX, maxY) << QPointF(12, minY)
               << QPointF(maxX, minY);
    for (QPointF& p : candidates)
        p = QPointF(std::clamp(p.x(), 12.0, maxX), std::clamp(p.y(), minY, maxY));

    std::optional<QPointF> chosen;
    double best = std::numeric_limits<double>::infinity();
    for (const QPointF& p : candidates) {
        if (overlaps(rectAt(p), guard))
            continue;
        const double d = squaredDistance(p, c);
        if (d < best) {
            best = d;
            chosen = p;
        }
    }
    if (!chosen) {
        best = std::numeric_limits<double>::infinity();
        for (const QPointF& p : candidates) {
            const double area = overlapArea(rectAt(p), guard);
            if (area < best) {
                best = area;
                chosen = p;
            }
        }
    }
    if (squaredDistance(*chosen, c) <= 16)
        return std::nullopt;
    return chosen;
}

} // namespace varnek
