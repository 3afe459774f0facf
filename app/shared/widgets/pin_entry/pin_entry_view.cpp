#include "shared/widgets/pin_entry/pin_entry_view.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/theme/app_theme.h"
#include "core/theme/sign_in_roles.h"
#include "core/theme/vk_theme_tokens.h"
#include "platform/detached_task.h"
#include "shared/widgets/login_keypad_key.h"
#include "shared/widgets/pin_entry/pin_entry_state.h"

namespace varnek {

namespace {

QColor onBrand(const QWidget* widget, OnBrand use) { return vk(widget).signIn.onBrandAt(use); }

bool isEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// One key of the lock screen's pad: 68 × 56 with a 4-pixel margin.
class LockPadKey final : public QAbstractButton
{
public:
    LockPadKey(const QString& label, const QIcon& icon, QWidget* parent) : QAbstractButton(parent)
    {
        setText(label);
        setIcon(icon);
        setFixedSize(68 + 8, 56 + 8);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }
    // An icon that points along the line (backspace) turns round in right-to-left.
    void setMirroredInRightToLeft(bool mirrored) { m_mirrored = mirrored; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF key = QRectF(rect()).adjusted(4, 4, -4, -4);
        const bool on = isEnabled();
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(
                lockInputColour(vk(this).signIn, isDown() ? OnBrand::pressedKey : OnBrand::key));
            p.drawRoundedRect(key, 14, 14);
        }
        if (text().isEmpty()) {
            const QRectF box(key.center().x() - 11, key.center().y() - 11, 22, 22);
            if (m_mirrored && layoutDirection() == Qt::RightToLeft) {
                // Turned round about the key's middle.
                p.translate(key.center().x() * 2, 0);
                p.scale(-1, 1);
            }
            icon().paint(&p, box.toRect(), Qt::AlignCenter, on ? QIcon::Normal : QIcon::Disabled);
            return;
        }
        QFont f = font();
        f.setPixelSize(22);
        f.setBold(true);
        p.setFont(f);
        p.setPen(onBrand(this, on ? OnBrand::text : OnBrand::disabled));
        p.drawText(key, Qt::AlignCenter, text());
    }

private:
    bool m_mirrored = false;
};

} // namespace

// ---- Dots ----

PinDots::PinDots(PinEntryLook look, QWidget* parent)
    : QWidget(parent), m_look(look), m_jolt(new QVariantAnimation(this))
{
    if (look == PinEntryLook::loginCard) {
        setObjectName(QStringLiteral("loginPinDots"));
        m_jolt->setDuration(80);
        m_jolt->setEasingCurve(QEasingCurve::InElastic);
    } else {
        setFixedHeight(28);
        m_jolt->setDuration(150);
    }
    connect(m_jolt, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_offset = v.toDouble();
        update();
    });
}

void PinDots::show(int digits, bool error, bool shake)
{
    m_digits = digits;
    m_error = error;
    if (shake != m_shake) {
        m_shake = shake;
        m_jolt->stop();
        if (m_look == PinEntryLook::loginCard) {
            m_jolt->setStartValue(m_offset);
            m_jolt->setEndValue(shake ? 0.02 * width() : 0.0);
            m_jolt->start();
        } else {
            // The lock screen's slide is a share of the width, and honours reduced motion.
            const double target = shake ? 0.03 : 0.0;
            const auto duration = AppTheme::animDuration(std::chrono::milliseconds(150));
            if (duration.count() == 0) {
                m_offset = target;
            } else {
                m_jolt->setDuration(int(duration.count()));
                m_jolt->setStartValue(m_offset);
                m_jolt->setEndValue(target);
                m_jolt->start();
            }
        }
    }
    update();
}

int PinDots::circleCount() const { return std::clamp(m_digits, 4, 6); }

QString PinDots::_errorText() const { return currentLocalizations().pinEntryWrongPin(); }

QSize PinDots::sizeHint() const
{
    return m_look == PinEntryLook::loginCard ? QSize(200, 50) : QWidget::sizeHint();
}

void PinDots::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_look == PinEntryLook::loginCard)
        paintLoginCard(p);
    else
        paintLockScreen(p);
}

void PinDots::paintLoginCard(QPainter& p)
{
    const VkSignInTokens tokens = vk(this).signIn;
    const int n = circleCount();
    const double total = n * 16 + (n - 1) * 16;
    // The jolt goes right whatever the text direction.
    const double left = (width() - total) / 2 + m_offset;
    const double y = 4;
    // Digits fill from the start of the line: from the right in right-to-left.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < n; ++i) {
        const QRectF circle(left + 32 * (rtl ? n - 1 - i : i), y, 16, 16);
        if (i < m_digits) {
            if (!m_error) {
                for (int r = 3; r >= 1; --r) {
                    QColor glow = tokens.accent;
                    glow.setAlphaF(0.45 / (r + 1));
                    p.setPen(Qt::NoPen);
                    p.setBrush(glow);
                    p.drawEllipse(circle.adjusted(-2.0 * r, -2.0 * r, 2.0 * r, 2.0 * r));
                }
            }
            p.setPen(Qt::NoPen);
            p.setBrush(m_error ? tokens.refusal : tokens.accentBright);
            p.drawEllipse(circle);
        } else {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(tokens.onBrandAt(OnBrand::disabled), 2));
            p.drawEllipse(circle.adjusted(1, 1, -1, -1));
        }
    }
    if (m_error) {
        QFont f = font();
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(tokens.refusal);
        p.drawText(QRectF(m_offset, 26, width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                   _errorText());
    }
}

void PinDots::paintLockScreen(QPainter& p)
{
    const VkSignInTokens tokens = vk(this).signIn;
    const int count = circleCount();
    const double dot = 16;
    const double gap = 14;
    const double total = count * dot + (count - 1) * gap;
    double x = (width() - total) / 2 + m_offset * width();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int slot = 0; slot < count; ++slot) {
        // The first digit's dot sits at the start of the line: the right in Arabic.
        const int i = rtl ? count - 1 - slot : slot;
        const QRectF r(x, (height() - dot) / 2, dot, dot);
        if (i < m_digits) {
            p.setPen(Qt::NoPen);
            p.setBrush(tokens.onBrandAt(OnBrand::text));
        } else {
            p.setPen(QPen(tokens.onBrandAt(OnBrand::faint), 1.5));
            p.setBrush(Qt::NoBrush);
        }
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
        x += dot + gap;
    }
}

// ---- Keypad ----

PinKeypad::PinKeypad(PinEntryLook look, const PinKeyIcons& icons, std::function<void(int)> onDigit,
                     std::function<void()> onSubmit, std::function<void()> onBackspace,
                     QWidget* parent)
    : QWidget(parent), m_look(look)
{
    const auto makeKey = [this, look](const QString& text, const QIcon& icon) -> QAbstractButton* {
        if (look == PinEntryLook::lockScreen)
            return new LockPadKey(text, icon, this);
        auto* key = new LoginKeypadKey(text, icon, QSizeF(60, 60), this);
        // The page body keeps the keyboard; the keys are for pointers and touch.
        key->setFocusPolicy(Qt::NoFocus);
        return key;
    };
    // The login card's keys only report taps while enabled; the lock screen's are disabled.
    const auto onTap = [this, look](QAbstractButton* key, std::function<void()> act) {
        if (look == PinEntryLook::loginCard)
            connect(static_cast<LoginKeypadKey*>(key), &LoginKeypadKey::tapped, this,
                    std::move(act));
        else
            connect(key, &QAbstractButton::clicked, this, std::move(act));
    };
    for (int d = 0; d <= 9; ++d) {
        QAbstractButton* key = makeKey(QString::number(d), QIcon());
        onTap(key, [onDigit, d] { onDigit(d); });
        m_digits.append(key);
    }
    m_submit = makeKey(QString(), icons.submit);
    onTap(m_submit, [onSubmit] { onSubmit(); });
    m_backspace = makeKey(QString(), icons.backspace);
    if (look == PinEntryLook::lockScreen)
        static_cast<LockPadKey*>(m_backspace)->setMirroredInRightToLeft(true);
    else
        static_cast<LoginKeypadKey*>(m_backspace)->setMirroredInRightToLeft(true);
    onTap(m_backspace, [onBackspace] { onBackspace(); });

    if (look == PinEntryLook::loginCard) {
        setObjectName(QStringLiteral("loginNumpad"));
        m_submit->setObjectName(QStringLiteral("loginPinSubmit"));
        return;
    }
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    for (int d = 1; d <= 9; ++d)
        grid->addWidget(m_digits[d], (d - 1) / 3, (d - 1) % 3);
    grid->addWidget(m_submit, 3, 0);
    grid->addWidget(m_digits[0], 3, 1);
    grid->addWidget(m_backspace, 3, 2);
}

QAbstractButton* PinKeypad::digitKey(int digit) const { return m_digits.value(digit); }

void PinKeypad::setState(bool busy, bool canSubmit)
{
    if (m_look == PinEntryLook::lockScreen) {
        for (QAbstractButton* key : std::as_const(m_digits))
            key->setEnabled(!busy);
        m_backspace->setEnabled(!busy);
        m_submit->setEnabled(!busy && canSubmit);
        return;
    }
    for (QAbstractButton* key : std::as_const(m_digits))
        static_cast<LoginKeypadKey*>(key)->setDisabledKey(busy);
    static_cast<LoginKeypadKey*>(m_backspace)->setDisabledKey(busy);
    auto* submit = static_cast<LoginKeypadKey*>(m_submit);
    submit->setDisabledKey(busy || !canSubmit);
    submit->setAccent(!busy && canSubmit);
}

void PinKeypad::place(QSizeF available)
{
    if (m_look != PinEntryLook::loginCard)
        return;
    const double width = std::clamp(available.width(), 240.0, 420.0);
    m_gap = width >= 280 ? 10 : 8;
    m_keyWidth = (width - 2 * m_gap) / 3;
    const double room = available.height() - 3 * m_gap;
    m_keyHeight = std::max(kMinKeyHeight,
                           room > 0 ? std::min(room / 4, m_keyWidth) : 0.7 * m_keyWidth);
    // Rows 1-2-3, 4-5-6, 7-8-9, then submit, 0, backspace; mirrored in right-to-left.
    const QList<QAbstractButton*> order = {m_digits[1], m_digits[2], m_digits[3], m_digits[4],
                                           m_digits[5], m_digits[6], m_digits[7], m_digits[8],
                                           m_digits[9], m_submit,    m_digits[0], m_backspace};
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < order.size(); ++i) {
        const int row = i / 3;
        int col = i % 3;
        if (rtl)
            col = 2 - col;
        order[i]->setFixedSize(QSizeF(m_keyWidth, m_keyHeight).toSize());
        order[i]->move(int(col * (m_keyWidth + m_gap)), int(row * (m_keyHeight + m_gap)));
    }
    setFixedSize(int(width), int(4 * m_keyHeight + 3 * m_gap));
}

// ---- Entry ----

PinEntryView::PinEntryView(PinEntryState& state, PinEntryLook look, const PinKeyIcons& icons,
                           QWidget* parent)
    : QWidget(parent), m_state(state), m_look(look), m_dots(new PinDots(look, this)),
      m_keypad(new PinKeypad(
          look, icons, [this](int d) { m_state.appendDigit(d); },
          [this] { runDetached(QStringLiteral("PinEntry/pin"), m_state.submit()); },
          [this] { m_state.backspace(); }, this))
{
    if (look == PinEntryLook::lockScreen) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(m_dots);
        column->addWidget(m_keypad, 0, Qt::AlignHCenter);
    }
    connect(&state, &PinEntryState::changed, this, [this] { refresh(); });
    refresh();
}

void PinEntryView::refresh()
{
    const PinEntry& s = m_state.state();
    m_dots->show(int(s.digits.size()), s.error.has_value(), s.shaking);
    const qsizetype n = s.digits.size();
    m_keypad->setState(s.busy, n >= m_state.minLength() && n <= m_state.maxLength());
}

bool PinEntryView::handleKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        m_state.backspace();
        return true;
    }
    if (isEnter(event)) {
        runDetached(QStringLiteral("PinEntry/pin"), m_state.submit());
        return true;
    }
    const QString text = event->text();
    if (text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')) {
        m_state.appendDigit(text.at(0).unicode() - u'0');
        return true;
    }
    return false;
}

void PinEntryView::place(QSizeF padBox, double gapAfterDots)
{
    m_keypad->place(padBox);
    const int dotsHeight = m_dots->sizeHint().height();
    m_dots->setGeometry(0, 0, int(padBox.width()), dotsHeight);
    const double y = std::max<double>(50, dotsHeight) + gapAfterDots;
    m_keypad->move((int(padBox.width()) - m_keypad->width()) / 2, int(y));
    resize(int(padBox.width()), int(y) + m_keypad->height());
}

} // namespace varnek
