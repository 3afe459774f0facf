#include "shared/widgets/login_keypad_key.h"

#include "core/theme/app_theme.h"
#include "core/theme/vk_theme_tokens.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace varnek {

namespace {

using namespace std::chrono_literals;

} // namespace

LoginKeypadKey::LoginKeypadKey(const QString& label, const QIcon& icon, QSizeF size,
                               QWidget* parent)
    : QAbstractButton(parent), m_size(size)
{
    setText(label);
    setIcon(icon);
    setFixedSize(size.toSize());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_shownFill = cardFill();
    m_fade = new QVariantAnimation(this);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownFill = value.value<QColor>();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_disabled)
            Q_EMIT tapped();
    });
}

void LoginKeypadKey::setDisabledKey(bool disabled)
{
    if (disabled == m_disabled)
        return;
    m_disabled = disabled;
    retarget();
}

void LoginKeypadKey::setAccent(bool accent)
{
    if (accent == m_accent)
        return;
    m_accent = accent;
    retarget();
}

void LoginKeypadKey::setMirroredInRightToLeft(bool mirrored)
{
    m_mirrored = mirrored;
    update();
}

void LoginKeypadKey::retarget()
{
    // The card eases into its new fill.
    const auto duration = AppTheme::animDuration(200ms);
    m_fade->stop();
    if (duration.count() == 0) {
        m_shownFill = cardFill();
        update();
        return;
    }
    m_fade->setDuration(int(duration.count()));
    m_fade->setStartValue(m_shownFill);
    m_fade->setEndValue(cardFill());
    m_fade->start();
}

double LoginKeypadKey::labelSizeFor(double height) { return std::clamp(0.5 * height, 22.0, 34.0); }

double LoginKeypadKey::iconSizeFor(double height)
{
    return std::clamp(0.9 * labelSizeFor(height), 18.0, 28.0);
}

QColor LoginKeypadKey::cardFill() const
{
    if (m_accent && !m_disabled)
        return vk(this).signIn.accentKey;
    return vk(this).signIn.onBrandAt(m_disabled ? OnBrand::disabledKeyFill : OnBrand::keyFill);
}

QColor LoginKeypadKey::cardBorder() const
{
    return vk(this).signIn.onBrandAt(m_disabled ? OnBrand::disabledKeyBorder : OnBrand::keyBorder);
}

QColor LoginKeypadKey::contentColour() const
{
    const VkSignInTokens tokens = vk(this).signIn;
    if (m_disabled)
        return tokens.onBrandAt(OnBrand::disabledKey);
    if (!text().isEmpty() || m_accent)
        return tokens.onBrandAt(OnBrand::text);
    return tokens.accentBright;
}

QSize LoginKeypadKey::sizeHint() const { return m_size.toSize(); }

void LoginKeypadKey::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void LoginKeypadKey::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

void LoginKeypadKey::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath card;
    card.addRoundedRect(box, 14, 14);
    p.fillPath(card, m_shownFill);
    if (!m_disabled) {
        if (isDown())
            p.fillPath(card, vk(this).signIn.accentPressed);
        else if (underMouse() || hasFocus())
            p.fillPath(card, vk(this).signIn.accentHover);
    }
    p.setPen(QPen(cardBorder(), 1));
    p.drawPath(card);

    const double h = height();
    if (!text().isEmpty()) {
        QFont f = font();
        f.setPixelSize(int(std::lround(labelSizeFor(h))));
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.setPen(contentColour());
        p.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    if (icon().isNull())
        return;
    const int side = int(std::lround(iconSizeFor(h)));
    const QRect target(QPoint((width() - side) / 2, (height() - side) / 2), QSize(side, side));
    // The icon is drawn as a mask in the key's content colour.
    QPixmap mask = icon().pixmap(QSize(side, side), devicePixelRatioF());
    QPainter tint(&mask);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(mask.rect(), contentColour());
    tint.end();
    if (m_mirrored && layoutDirection() == Qt::RightToLeft)
        mask = mask.transformed(QTransform::fromScale(-1, 1));
    p.drawPixmap(target, mask);
}

} // namespace varnek
