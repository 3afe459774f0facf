#include "shared/widgets/premium_chip.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "core/theme/vk_theme_tokens.h"

namespace varnek {

ChipColours chipColours(ChipVariant variant, const QWidget* widget)
{
    const VkThemeTokens t = vk(widget);
    switch (variant) {
    case ChipVariant::brand: return {t.chipBrand, t.chipBrandInk};
    case ChipVariant::success: return {t.chipSuccess, t.chipSuccessInk};
    case ChipVariant::warning: return {t.chipWarning, t.chipWarningInk};
    case ChipVariant::error: return {t.chipError, t.chipErrorInk};
    case ChipVariant::neutral: break;
    }
    return {t.chipNeutral, t.chipNeutralInk};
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
    const ChipColours colours = chipColours(m_variant, this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colours.background);
    // A pill in every language: the fonts' heights differ, a fixed radius would not.
    const QRectF box(rect());
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setFont(labelFont());
    p.setPen(colours.text);
    p.drawText(QRectF(rect()).adjusted(10, 5, -10, -5), Qt::AlignCenter, m_label);
}

} // namespace varnek
