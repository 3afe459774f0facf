#include "shared/widgets/empty_state.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/token_roles.h"
#include "core/theme/vk_theme_tokens.h"
#include "shared/widgets/brand_gradient.h"
#include "shared/widgets/gradient_button.h"

namespace varnek {
namespace {

QPixmap badge(const QIcon& icon, const QColor& ink, qreal dpr)
{
    QPixmap pixmap(QSize(88, 88) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QColor disc = ink;
    disc.setAlphaF(0.1f);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QRectF(0, 0, 88, 88));
    p.drawPixmap(QPointF(23, 23), tintedIcon(icon, ink, 42, dpr));
    return pixmap;
}

QLabel* centredText(const QString& text, QColor VkThemeTokens::*colour, int size,
                    QFont::Weight weight, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(size);
    f.setWeight(weight);
    label->setFont(f);
    setTokenStyleSheet(label, [colour](const QWidget* w) {
        return QStringLiteral("color: %1; background: transparent;").arg((vk(w).*colour).name());
    });
    return label;
}

} // namespace

EmptyState::EmptyState(const QIcon& icon, const QString& title, const QString& message,
                       GradientButton* action, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->addStretch(1);
    auto* circle = new QLabel(this);
    circle->setFixedSize(88, 88);
    circle->setPixmap(badge(icon, vk(this).emptyIcon, devicePixelRatioF()));
    column->addWidget(circle, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    m_title = centredText(title, &VkThemeTokens::sectionTitle, 17, QFont::Bold, this);
    column->addWidget(m_title);
    if (!message.isEmpty()) {
        column->addSpacing(6);
        // Rich text carries the 1.5 line height a plain label cannot.
        m_message = centredText(
            QStringLiteral("<p style=\"line-height:150%\">%1</p>").arg(message.toHtmlEscaped()),
            &VkThemeTokens::sectionSubtitle, 13, QFont::Normal, this);
        m_message->setTextFormat(Qt::RichText);
        column->addWidget(m_message);
    }
    if (action) {
        column->addSpacing(20);
        action->setParent(this);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

} // namespace varnek
