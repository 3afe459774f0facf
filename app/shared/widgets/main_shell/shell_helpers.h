#pragma once

// What the side rail and the bottom bar draw with alike: a colour at an opacity, the
// trilingual texts of the shell picked by language, and fonts in logical pixels.

#include <QColor>
#include <QFont>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

#include <functional>

#include "core/l10n/current_language.h"

namespace varnek::shell {

// `c` with its opacity replaced by `opacity`.
inline QColor withAlpha(QColor c, double opacity)
{
    c.setAlphaF(opacity);
    return c;
}

inline QFont pixelFont(const QFont& base, int px, QFont::Weight weight)
{
    QFont f(base);
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// A click target that reacts on release inside itself.
class Tappable : public QWidget
{
public:
    explicit Tappable(std::function<void()> onTap, QWidget* parent = nullptr)
        : QWidget(parent), m_onTap(std::move(onTap))
    {
        setAttribute(Qt::WA_Hover);
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
            && m_onTap) {
            // The action may rebuild the shell and delete this widget: run it last.
            auto tap = m_onTap;
            tap();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }
    bool hovered() const { return underMouse(); }

private:
    std::function<void()> m_onTap;
};

} // namespace varnek::shell
