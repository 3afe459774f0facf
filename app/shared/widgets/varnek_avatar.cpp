#include "shared/widgets/varnek_avatar.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "core/theme/app_theme.h"
#include "shared/widgets/vk_paint.h"

namespace varnek {
namespace {

QPainterPath silhouettePath(AvatarPreset preset, double s)
{
    const auto p = [s](double x, double y) { return QPointF(x * s, y * s); };
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (preset == AvatarPreset::female) {
        QPainterPath hair;
        hair.moveTo(p(0.22, 0.42));
        hair.quadTo(p(0.22, 0.16), p(0.5, 0.14));
        hair.quadTo(p(0.78, 0.16), p(0.78, 0.42));
        hair.lineTo(p(0.8, 0.66));
        hair.quadTo(p(0.5, 0.74), p(0.2, 0.66));
        hair.closeSubpath();
        path.addPath(hair);
        path.addEllipse(p(0.5, 0.4), 0.2 * s, 0.2 * s);
        QPainterPath body;
        body.moveTo(p(0.1, 1.05));
        body.quadTo(p(0.18, 0.78), p(0.36, 0.7));
        body.quadTo(p(0.5, 0.66), p(0.64, 0.7));
        body.quadTo(p(0.82, 0.78), p(0.9, 1.05));
        body.lineTo(p(0.9, 1.2));
        body.lineTo(p(0.1, 1.2));
        body.closeSubpath();
        path.addPath(body);
        return path;
    }
    path.addEllipse(p(0.5, 0.38), 0.2 * s, 0.2 * s);
    QPainterPath body;
    body.moveTo(p(0.05, 1.1));
    body.quadTo(p(0.12, 0.74), p(0.32, 0.66));
    body.quadTo(p(0.5, 0.62), p(0.68, 0.66));
    body.quadTo(p(0.88, 0.74), p(0.95, 1.1));
    body.lineTo(p(0.95, 1.2));
    body.lineTo(p(0.05, 1.2));
    body.closeSubpath();
    path.addPath(body);
    return path;
}

} // namespace

AvatarPreset avatarPresetFromString(const QString& preset)
{
    if (preset == QLatin1String("female") || preset == QLatin1String("cashierF")
        || preset == QLatin1String("cashier_f"))
        return AvatarPreset::female;
    return AvatarPreset::male;
}

std::pair<QColor, QColor> avatarGradientFor(const QString& colourName)
{
    struct Pair
    {
        const char* name;
        QRgb light;
        QRgb dark;
    };
    static constexpr Pair kPairs[] = {
        {"blue", 0xFF3B82F6, 0xFF1E40AF},  {"green", 0xFF10B981, 0xFF065F46},
        {"amber", 0xFFF59E0B, 0xFFB45309}, {"purple", 0xFF8B5CF6, 0xFF5B21B6},
        {"pink", 0xFFEC4899, 0xFFBE185D},  {"teal", 0xFF14B8A6, 0xFF0D9488},
    };
    for (const Pair& pair : kPairs) {
        if (colourName == QLatin1String(pair.name))
            return {QColor::fromRgba(pair.light), QColor::fromRgba(pair.dark)};
    }
    return {QColor::fromRgba(kPairs[0].light), QColor::fromRgba(kPairs[0].dark)};
}

int avatarDiameter(std::optional<double> diameter, AvatarSize size,
                   std::optional<double> customSize)
{
    if (diameter)
        return static_cast<int>(std::lround(*diameter));
    switch (size) {
    case AvatarSize::small: return 32;
    case AvatarSize::medium: return 48;
    case AvatarSize::large: return 72;
    case AvatarSize::custom: return static_cast<int>(std::lround(customSize.value_or(48)));
    }
    return 48;
}

VarnekAvatar::VarnekAvatar(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    applySize();
    applyShadow();
}

void VarnekAvatar::setPreset(const QString& preset)
{
    m_preset = preset;
    update();
}

void VarnekAvatar::setColor(const QString& colour)
{
    m_color = colour;
    update();
}

void VarnekAvatar::setDiameter(std::optional<double> diameter)
{
    m_diameter = diameter;
    applySize();
}

void VarnekAvatar::setAvatarSize(AvatarSize size, std::optional<double> customSize)
{
    m_size = size;
    m_customSize = customSize;
    applySize();
}

void VarnekAvatar::setSelected(AvatarSelected selected)
{
    m_selected = selected;
    applyShadow();
    update();
}

int VarnekAvatar::side() const { return avatarDiameter(m_diameter, m_size, m_customSize); }

QSize VarnekAvatar::sizeHint() const { return QSize(side(), side()); }

void VarnekAvatar::applySize()
{
    setFixedSize(side(), side());
    update();
}

void VarnekAvatar::applyShadow()
{
    // The shadow (or, when selected, the blue glow) falls outside the disc, where only a
    // graphics effect can paint; one effect per widget, so the glow takes the shadow's place.
    if (!AppTheme::effectsEnabled()) {
        setGraphicsEffect(nullptr);
        return;
    }
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 4);
    if (isSelected()) {
        shadow->setBlurRadius(18);
        shadow->setColor(withAlpha(vk(this).selection, 0.45));
    } else {
        shadow->setBlurRadius(12);
        shadow->setColor(withAlpha(vk(this).shade, 0.30));
    }
    setGraphicsEffect(shadow);
}

QPixmap VarnekAvatar::silhouette(int s, qreal ratio) const
{
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(int(avatarPresetFromString(m_preset)))
                            .arg(avatarGradientFor(m_color).first.name())
                            .arg(s)
                            .arg(ratio);
    if (key == m_cacheKey && !m_cache.isNull())
        return m_cache;
    QPixmap layer(QSize(s, s) * ratio);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath disc;
    disc.addEllipse(QRectF(0, 0, s, s));
    const auto [light, dark] = avatarGradientFor(m_color);
    QLinearGradient fill(0, 0, s, s);
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    painter.fillPath(disc, fill);
    painter.setClipPath(disc);
    const VkThemeTokens tokens = vk(this);
    painter.fillPath(silhouettePath(avatarPresetFromString(m_preset), s),
                     withAlpha(tokens.onColour, 0.75));
    QLinearGradient gloss(0, 0, s, s);
    gloss.setColorAt(0, withAlpha(tokens.onColour, 0.18));
    gloss.setColorAt(0.55, withAlpha(tokens.onColour, 0.0));
    gloss.setColorAt(1, withAlpha(tokens.shade, 0.08));
    painter.fillPath(disc, gloss);
    painter.setPen(QPen(withAlpha(tokens.onColour, 0.22), 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(0.6, 0.6, s - 1.2, s - 1.2));
    painter.end();
    m_cache = layer;
    m_cacheKey = key;
    return m_cache;
}

void VarnekAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int s = side();
    painter.drawPixmap(0, 0, silhouette(s, devicePixelRatioF()));
    if (isSelected()) {
        painter.setPen(QPen(vk(this).selection, 2.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(1.25, 1.25, s - 2.5, s - 2.5));
    }
}

} // namespace varnek
