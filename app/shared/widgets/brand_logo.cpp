#include "shared/widgets/brand_logo.h"

#include <QPainter>

#include <cmath>

#include "core/theme/app_theme.h"
#include "shared/widgets/brand_gradient.h"

namespace varnek {
namespace {

// The room is kept whether or not effects are on, so the logo never moves when they switch
// (only the blur and the offset count; the colour is any).
ShadowExtent glowRoom() { return shadowExtent({{Qt::transparent, 18, {0, 6}}}); }

} // namespace

BrandLogo::BrandLogo(double size, bool glow, QWidget* parent)
    : QWidget(parent), m_size(size), m_glow(glow)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

QSize BrandLogo::sizeHint() const
{
    if (!m_glow)
        return QSize(static_cast<int>(std::ceil(m_size)), static_cast<int>(std::ceil(m_size)));
    const ShadowExtent e = glowRoom();
    const double side = std::max({e.left, e.right, e.top, e.bottom});
    return QSize(static_cast<int>(std::ceil(m_size + 2 * side)),
                 static_cast<int>(std::ceil(m_size + 2 * side)));
}

QRectF BrandLogo::squareRect() const
{
    return QRectF((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
}

void BrandLogo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF square = squareRect();
    const double radius = 0.28 * m_size;
    if (m_glow)
        paintBoxShadows(p, square, radius, AppTheme::brandGlow(0.35));
    p.setPen(Qt::NoPen);
    p.setBrush(brandGradient(square));
    p.drawRoundedRect(square, radius, radius);
    QFont f = font();
    f.setFamilies({QStringLiteral("Inter")});
    f.setPixelSize(static_cast<int>(std::lround(0.58 * m_size)));
    f.setWeight(QFont::Black);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    p.setFont(f);
    p.setPen(vk(this).onColour);
    p.drawText(square, Qt::AlignCenter, QStringLiteral("V"));
}

} // namespace varnek
