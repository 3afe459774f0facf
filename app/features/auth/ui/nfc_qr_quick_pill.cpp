#include "features/auth/ui/nfc_qr_quick_pill.h"

#include <QPainter>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/theme/vk_theme_tokens.h"
#include "core/ui/material_icon.h"

namespace varnek::login {

NfcQrQuickPill::NfcQrQuickPill(std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("nfcQrQuickPill"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    setText(label());
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

QString NfcQrQuickPill::label() const { return currentLocalizations().authBadgeQuickPill(); }

QSize NfcQrQuickPill::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + 2 * 18 + 2 * 22 + 8, 42);
}

void NfcQrQuickPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const VkSignInTokens tokens = vk(this).signIn;
    const bool hovered = underMouse();
    p.setPen(QPen(hovered ? tokens.badgePillEdgeHover : tokens.badgePillEdge, 1.5));
    p.setBrush(tokens.onBrandAt(hovered ? OnBrand::badgePillHover : OnBrand::badgePill));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QColor iconColour = tokens.badgePillMark;
    const double y = (height() - 18) / 2.0;
    const double first = rtl ? width() - 16 - 18 : 16;
    const double second = rtl ? first - 22 : first + 22;
    paintMaterialIcon(p, QRectF(first, y, 18, 18), u"nfc", iconColour);
    paintMaterialIcon(p, QRectF(second, y, 18, 18), u"qr_code_scanner", iconColour);
    p.setPen(tokens.onBrandAt(OnBrand::text));
    const QRectF textBox = rtl ? QRectF(12, 0, second - 20, height())
                               : QRectF(second + 26, 0, width() - second - 38, height());
    p.drawText(textBox, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text());
}

} // namespace varnek::login
