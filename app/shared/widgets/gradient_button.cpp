#include "shared/widgets/gradient_button.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

#include "core/theme/app_theme.h"
#include "core/theme/vk_theme_tokens.h"
#include "shared/widgets/brand_gradient.h"

namespace varnek {
namespace {

QList<BoxShadow> buttonShadow(const QWidget* widget)
{
    QColor glow = vk(widget).buttonGlow;
    glow.setAlphaF(0.32f);
    return {{glow, 16, {0, 6}}};
}

// The ink on the gradient at `opacity`.
QColor white(const QWidget* widget, double opacity)
{
    QColor c = vk(widget).onColour;
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

} // namespace

GradientButton::GradientButton(QString label, QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_opacityAnimation(new QVariantAnimation(this)),
      m_contentAnimation(new QVariantAnimation(this)), m_spinAnimation(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_opacityAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toDouble();
        update();
    });
    m_contentAnimation->setEasingCurve(QEasingCurve::Linear);
    connect(m_contentAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_spinnerShare = v.toDouble();
        update();
    });
    m_spinAnimation->setStartValue(0.0);
    m_spinAnimation->setEndValue(360.0);
    m_spinAnimation->setDuration(1000);
    m_spinAnimation->setLoopCount(-1);
    connect(m_spinAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_spinnerAngle = v.toDouble();
        update();
    });
}

void GradientButton::setLabel(const QString& label)
{
    m_label = label;
    updateGeometry();
    update();
}

void GradientButton::setIcon(const QIcon& icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

void GradientButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    stateChanged();
}

void GradientButton::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    animate(m_contentAnimation, loading ? 1.0 : 0.0, 200);
    if (loading)
        m_spinAnimation->start();
    else
        m_spinAnimation->stop();
    stateChanged();
}

void GradientButton::setButtonHeight(int height)
{
    m_height = height;
    updateGeometry();
}

void GradientButton::setGradient(std::optional<QLinearGradient> gradient)
{
    m_gradient = std::move(gradient);
    update();
}

void GradientButton::setHorizontalPadding(int padding)
{
    m_padding = padding;
    updateGeometry();
}

void GradientButton::setExpand(bool expand)
{
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void GradientButton::animate(QVariantAnimation* animation, double target, int ms)
{
    animation->stop();
    const auto duration = AppTheme::animDuration(std::chrono::milliseconds(ms));
    const double current = animation == m_opacityAnimation ? m_opacity : m_spinnerShare;
    if (duration.count() == 0 || !isVisible()) {
        (animation == m_opacityAnimation ? m_opacity : m_spinnerShare) = target;
        update();
        return;
    }
    animation->setDuration(static_cast<int>(duration.count()));
    animation->setStartValue(current);
    animation->setEndValue(target);
    animation->start();
}

void GradientButton::stateChanged()
{
    setCursor(isInteractive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    animate(m_opacityAnimation, isInteractive() ? 1.0 : 0.55, 150);
    update();
}

QRectF GradientButton::boxRect() const
{
    const ShadowExtent e = shadowExtent(buttonShadow(this));
    const double top = (height() - m_height) / 2.0;
    return QRectF(e.left, top, width() - e.left - e.right, m_height);
}

QSize GradientButton::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(15);
    f.setWeight(QFont::Bold);
    const QFontMetricsF fm(f);
    double content = fm.horizontalAdvance(m_label);
    if (!m_icon.isNull())
        content += 18 + 8;
    const ShadowExtent e = shadowExtent(buttonShadow(this));
    // Room for the shadow on both sides keeps the pill centred in the widget.
    const double vertical = std::max(e.top, e.bottom) * 2;
    return QSize(static_cast<int>(std::ceil(content + 2 * m_padding + e.left + e.right)),
                 static_cast<int>(std::ceil(m_height + vertical)));
}

QSize GradientButton::minimumSizeHint() const
{
    return QSize(sizeHint().height(), sizeHint().height());
}

void GradientButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    const QRectF box = boxRect();
    if (isInteractive())
        paintBoxShadows(p, box, 22, buttonShadow(this));

    QLinearGradient gradient = m_gradient.value_or(brandGradient(QRectF(0, 0, 1, 1)));
    gradient.setCoordinateMode(QGradient::ObjectMode);
    p.setPen(QPen(white(this, 0.28), 1.2));
    p.setBrush(gradient);
    p.drawRoundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), std::min(22.0, box.height() / 2),
                      std::min(22.0, box.height() / 2));

    if (m_pressed && isInteractive()) {
        QPainterPath clip;
        clip.addRoundedRect(box, 14, 14);
        p.fillPath(
            clip,
            white(this, AppTheme::motionEnabled() && AppTheme::effectsEnabled() ? 0.15 : 0.05));
    }

    const QRectF content = box.adjusted(m_padding, 0, -m_padding, 0);
    if (m_spinnerShare < 1.0) {
        p.save();
        p.setOpacity(m_opacity * (1.0 - m_spinnerShare));
        QFont f = font();
        f.setPixelSize(15);
        f.setWeight(QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
        p.setFont(f);
        const QFontMetricsF fm(f);
        const double textWidth = std::min(fm.horizontalAdvance(m_label), content.width());
        const double iconWidth = m_icon.isNull() ? 0 : 18 + 8;
        const double total = textWidth + iconWidth;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        double x = content.center().x() - total / 2;
        if (!m_icon.isNull()) {
            const QPixmap icon = tintedIcon(m_icon, white(this, 1.0), 18, devicePixelRatioF());
            const double ix = rtl ? x + total - 18 : x;
            p.drawPixmap(QPointF(ix, box.center().y() - 9), icon);
            if (!rtl)
                x += iconWidth;
        }
        p.setPen(white(this, 1.0));
        p.drawText(QRectF(x, box.top(), textWidth, box.height()), Qt::AlignCenter,
                   fm.elidedText(m_label, Qt::ElideRight, textWidth + 1));
        p.restore();
    }
    if (m_spinnerShare > 0.0) {
        p.save();
        p.setOpacity(m_opacity * m_spinnerShare);
        const QRectF spinner(box.center().x() - 11, box.center().y() - 11, 22, 22);
        QPen pen(white(this, 1.0), 2.4);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawArc(spinner.adjusted(1.2, 1.2, -1.2, -1.2), static_cast<int>(-m_spinnerAngle * 16),
                  270 * 16);
        p.restore();
    }
}

void GradientButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isInteractive()
        && boxRect().contains(event->position())) {
        m_pressed = true;
        update();
    }
    event->accept();
}

void GradientButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    if (wasPressed && boxRect().contains(event->position()))
        trigger();
    event->accept();
}

void GradientButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter) {
        trigger();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GradientButton::trigger()
{
    // Only an interactive button runs its action: a loading one ignores presses.
    if (isInteractive())
        m_onPressed();
}

} // namespace varnek
