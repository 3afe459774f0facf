#include "shared/widgets/animated_number.h"

#include <QVariantAnimation>

#include "core/theme/app_theme.h"

namespace varnek {

AnimatedNumber::AnimatedNumber(QWidget* parent)
    : QLabel(parent), m_animation(new QVariantAnimation(this))
{
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& shown) { display(shown.toDouble()); });
    display(0);
}

void AnimatedNumber::setValue(double value)
{
    if (m_hasValue && value == m_value)
        return;
    // The count starts from the value set before (what the last count ended on), not from
    // a figure caught mid-count.
    m_previous = m_hasValue ? m_value : 0.0;
    m_value = value;
    m_hasValue = true;
    m_animation->stop();
    const auto duration = AppTheme::animDuration(kDuration);
    if (duration.count() == 0) {
        display(value);
        return;
    }
    m_animation->setDuration(static_cast<int>(duration.count()));
    m_animation->setStartValue(m_previous);
    m_animation->setEndValue(value);
    display(m_previous);
    m_animation->start();
}

void AnimatedNumber::setDecimals(int decimals)
{
    m_decimals = std::max(0, decimals);
    display(m_shown);
}

void AnimatedNumber::setPrefix(const QString& prefix)
{
    m_prefix = prefix;
    display(m_shown);
}

void AnimatedNumber::setSuffix(const QString& suffix)
{
    m_suffix = suffix;
    display(m_shown);
}

void AnimatedNumber::setFormatter(NumberFormatter formatter)
{
    m_formatter = std::move(formatter);
    display(m_shown);
}

void AnimatedNumber::display(double shown)
{
    m_shown = shown;
    const QString figure = m_formatter ? m_formatter(shown, m_decimals)
                                       : QString::number(shown, 'f', m_decimals);
    setText(m_prefix + figure + m_suffix);
}

} // namespace varnek
