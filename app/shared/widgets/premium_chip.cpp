#include "shared/widgets/premium_chip.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace varnek {

ChipColours chipColours(ChipVariant variant)
{
    switch (variant) {
    case ChipVariant::brand: return {QColor::fromRgba(0xFFEBF0FF), QColor::fromRgba(0xFF14204F)};
    case ChipVariant::success: return {QColor::fromRgba(0xFFE6F7F0), QColor::fromRgba(0xFF0E6B46)};
    case ChipVariant::warning: return {QColor::fromRgba(0xFFFEF3C7), QColor::fromRgba(0xFF92400E)};
    case ChipVariant::error: return {QColor::fromRgba(0xFFFDECEC), QColor::fromRgba(0xFF991B1B)};
    case ChipVariant::neutral: break;
    }
    return {QColor::fromRgba(0xFFEAE4DB), QColor::fromRgba(0xFF16130F)};
}

PremiumChip::PremiumChip(QString label, ChipVariant variant, QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_variant(variant)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PremiumChip::setLabel(const QString& label)
{
    m_label = label;
    updateGeometry();
    update();
}

void PremiumChip::setVariant(ChipVariant variant)
{
    m_variant = variant;
    update();
}

QFont PremiumChip::labelFont() const
{
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    return f;
}

QSize PremiumChip::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(m_label))) + 20,
                 static_cast<int>(std::ceil(fm.height())) + 10);
}

void PremiumChip::paintEvent(QPaintEvent*)
{
    const ChipColours colours = chipColours(m_variant);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colours.background);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    p.setFont(labelFont());
    p.setPen(colours.text);
    p.drawText(QRectF(rect()).adjusted(10, 5, -10, -5), Qt::AlignCenter, m_label);
}

} // namespace varnek
