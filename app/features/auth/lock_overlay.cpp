#include "features/auth/lock_overlay.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <exception>

#include <qcoro/qcorotimer.h>

#include "core/auth/auto_lock_service.h"
#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/diagnostics/error_log.h"
#include "core/l10n/current_language.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "core/security/user_secret_check.h"
#include "core/theme/app_theme.h"
#include "core/ui/material_icon.h"
#include "features/auth/ui/nfc_qr_login_dialog.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "shared/widgets/gradient_button.h"
#include "shared/widgets/vk_confirm_dialog.h"

namespace varnek {

const Provider<LockBadgeDialogHook> lockBadgeDialogProvider(
    QStringLiteral("lockBadgeDialogProvider"), [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        return LockBadgeDialogHook([container](QWidget* host, std::function<void(QString)> onCode,
                                               std::function<void()> onClose) -> QWidget* {
            login::NfcQrLoginDialogOptions options;
            options.forUnlock = true;
            options.onCode = [onCode](const QString& code) { onCode(code); };
            options.onClose = std::move(onClose);
            auto* dialog = new login::NfcQrLoginDialog(*container, std::move(options), host);
            // Drawn inside the lock screen's layer, not as a window of its own.
            dialog->setWindowFlags(Qt::Widget);
            dialog->show();
            return dialog;
        });
    });

namespace {

bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

QColor white(double opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(opacity);
    return c;
}

// The lock in its faint white circle.
class LockIconBadge : public QWidget
{
public:
    explicit LockIconBadge(QWidget* parent) : QWidget(parent) { setCompact(false); }
    void setCompact(bool compact) { setFixedSize(compact ? 68 : 88, compact ? 68 : 88); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(white(0.1));
        p.drawEllipse(rect());
        const double icon = width() * 0.46;
        paintMaterialIcon(p, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon),
                          u"lock", Qt::white);
    }
};

// The hint pill: an NFC mark and one line of text.
class HintPill : public QWidget
{
public:
    explicit HintPill(QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 8, 14, 8);
        row->setSpacing(8);
        m_icon = new QLabel(this);
        m_icon->setPixmap(materialIcon(u"nfc", white(0.85)).pixmap(18, 18));
        m_text = new QLabel(this);
        m_text->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.85); font-size: 12px;"));
        row->addWidget(m_icon, 0);
        row->addWidget(m_text, 1);
    }
    void setText(const QString& text) { m_text->setText(text); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(white(0.18), 1));
        p.setBrush(white(0.08));
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }

private:
    QLabel* m_icon;
    QLabel* m_text;
};

} // namespace

// The row of PIN dots: 4 to 6 of them, filled as digits arrive; it slides aside after a
// failure.
class LockPinDots : public QWidget
{
public:
    explicit LockPinDots(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(28);
        m_slide = new QVariantAnimation(this);
        m_slide->setDuration(150);
        connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_offset = v.toDouble();
            update();
        });
    }
    void setPin(int length)
    {
        m_length = length;
        update();
    }
    void setShake(bool shake)
    {
        m_slide->stop();
        const double target = shake ? 0.03 : 0.0;
        const auto duration = AppTheme::animDuration(std::chrono::milliseconds(150));
        if (duration.count() == 0) {
            m_offset = target;
            update();
            return;
        }
        m_slide->setDuration(int(duration.count()));
        m_slide->setStartValue(m_offset);
        m_slide->setEndValue(target);
        m_slide->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int count = qBound(4, m_length, 6);
        const double dot = 16;
        const double gap = 14;
        const double total = count * dot + (count - 1) * gap;
        double x = (width() - total) / 2 + m_offset * width();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (int slot = 0; slot < count; ++slot) {
            // The first digit's dot sits at the start of the line: the right in Arabic.
            const int i = rtl ? count - 1 - slot : slot;
            const QRectF r(x, (height() - dot) / 2, dot, dot);
            if (i < m_length) {
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
            } else {
                p.setPen(QPen(white(0.55), 1.5));
                p.setBrush(Qt::NoBrush);
            }
            p.drawEllipse(r.adjusted(1, 1, -1, -1));
            x += dot + gap;
        }
    }

private:
    QVariantAnimation* m_slide;
    int m_length = 0;
    double m_offset = 0;
};

namespace {

// One key of the lock screen's own numpad: 68 × 56 with a 4-pixel margin.
class LockNumpadButton : public QAbstractButton
{
public:
    LockNumpadButton(QString label, QStringView glyph, QWidget* parent)
        : QAbstractButton(parent), m_glyph(glyph)
    {
        setText(label);
        setFixedSize(68 + 8, 56 + 8);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF key = QRectF(rect()).adjusted(4, 4, -4, -4);
        const bool on = isEnabled();
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(white(isDown() ? 0.22 : 0.12));
            p.drawRoundedRect(key, 14, 14);
        }
        const QColor ink = on ? QColor(Qt::white) : white(0.3);
        if (!m_glyph.isEmpty()) {
            const QRectF icon(key.center().x() - 11, key.center().y() - 11, 22, 22);
            paintMaterialIcon(p, icon, m_glyph, ink);
            return;
        }
        QFont f = font();
        f.setPixelSize(22);
        f.setBold(true);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(key, Qt::AlignCenter, text());
    }

private:
    QStringView m_glyph;
};

} // namespace

// The digits 1 to 9 in three rows, then submit, 0 and backspace.
class LockNumpad : public QWidget
{
public:
    LockNumpad(std::function<void(int)> onDigit, std::function<void()> onSubmit,
               std::function<void()> onBackspace, QWidget* parent)
        : QWidget(parent)
    {
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        for (int d = 1; d <= 9; ++d) {
            auto* key = new LockNumpadButton(QString::number(d), QStringView(), this);
            connect(key, &QAbstractButton::clicked, this, [onDigit, d] { onDigit(d); });
            grid->addWidget(key, (d - 1) / 3, (d - 1) % 3);
            m_digits.push_back(key);
        }
        m_submit = new LockNumpadButton(QString(), u"check", this);
        connect(m_submit, &QAbstractButton::clicked, this, [onSubmit] { onSubmit(); });
        auto* zero = new LockNumpadButton(QStringLiteral("0"), QStringView(), this);
        connect(zero, &QAbstractButton::clicked, this, [onDigit] { onDigit(0); });
        m_digits.push_back(zero);
        m_backspace = new LockNumpadButton(QString(), u"backspace", this);
        connect(m_backspace, &QAbstractButton::clicked, this, [onBackspace] { onBackspace(); });
        grid->addWidget(m_submit, 3, 0);
        grid->addWidget(zero, 3, 1);
        grid->addWidget(m_backspace, 3, 2);
    }
    void update(bool busy, int pinLength)
    {
        for (QAbstractButton* key : m_digits)
            key->setEnabled(!busy);
        m_backspace->setEnabled(!busy);
        m_submit->setEnabled(!busy && pinLength >= 4 && pinLength <= 6);
    }

private:
    std::vector<QAbstractButton*> m_digits;
    QAbstractButton* m_submit;
    QAbstractButton* m_backspace;
};

LockUnlockMode lockUnlockModeFor(const std::optional<User>& user)
{
    if (!user)
        return LockUnlockMode::password;
    const bool hasPin = !blank(user->pinHash);
    if (user->loginMode == QLatin1String("pin") && hasPin)
        return LockUnlockMode::pin;
    if (!hasPin && user->passwordHash.trimmed().isEmpty())
        return LockUnlockMode::noCredential;
    return LockUnlockMode::password;
}

namespace {

const char* kOutlinedButtonStyle =
    "QPushButton { color: white; background: transparent; border: 1px solid rgba(255,255,255,0.45);"
    " border-radius: 12px; padding: 10px 16px; font-weight: 600; }"
    "QPushButton:hover { background: rgba(255,255,255,0.08); }"
    "QPushButton:disabled { color: rgba(255,255,255,0.35); border-color: rgba(255,255,255,0.18); }";

const char* kTextButtonStyle = "QPushButton { color: rgba(255,255,255,0.8); background: "
                               "transparent; border: none; padding: 8px 12px; }"
                               "QPushButton:hover { color: white; }"
                               "QPushButton:disabled { color: rgba(255,255,255,0.3); }";

} // namespace

LockOverlay::LockOverlay(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(&container)
{
    setObjectName(QStringLiteral("lockOverlay"));
    setAttribute(Qt::WA_NoMousePropagation);
    // The key handler: PIN and no-secret modes read keys (and scanner bursts) here.
    setFocusPolicy(Qt::StrongFocus);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    outer->addWidget(scroll);

    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(16, 24, 16, 24);
    m_column = new QWidget(page);
    centre->addStretch(1);
    centre->addWidget(m_column, 100);
    centre->addStretch(1);
    scroll->setWidget(page);

    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->addStretch(1);

    m_lockIcon = new LockIconBadge(m_column);
    m_columnLayout->addWidget(m_lockIcon, 0, Qt::AlignHCenter);
    m_title = new QLabel(m_column);
    m_title->setAlignment(Qt::AlignCenter);
    m_columnLayout->addWidget(m_title);
    m_username = new QLabel(m_column);
    m_username->setAlignment(Qt::AlignCenter);
    m_username->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.75); font-size: 15px;"));
    m_columnLayout->addWidget(m_username);
    auto* hint = new HintPill(m_column);
    m_hint = hint;
    m_columnLayout->addWidget(m_hint, 0, Qt::AlignHCenter);

    // One input at a time; the hidden ones take no room, so each keeps its own height.
    m_inputs = new QWidget(m_column);
    auto* inputsLayout = new QVBoxLayout(m_inputs);
    inputsLayout->setContentsMargins(0, 0, 0, 0);
    // Password mode.
    auto* passwordPage = new QWidget;
    auto* passwordColumn = new QVBoxLayout(passwordPage);
    passwordColumn->setContentsMargins(0, 0, 0, 0);
    passwordColumn->setSpacing(12);
    auto* fieldRow = new QWidget(passwordPage);
    fieldRow->setObjectName(QStringLiteral("lockPasswordBox"));
    fieldRow->setStyleSheet(QStringLiteral("#lockPasswordBox { background: rgba(255,255,255,0.1); "
                                           "border: 1px solid rgba(255,255,255,0.25);"
                                           " border-radius: 12px; }"));
    auto* fieldLayout = new QHBoxLayout(fieldRow);
    fieldLayout->setContentsMargins(12, 2, 6, 2);
    m_passwordField = new QLineEdit(fieldRow);
    m_passwordField->setObjectName(QStringLiteral("lockPasswordField"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setMinimumHeight(44);
    m_passwordField->setStyleSheet(
        QStringLiteral("QLineEdit { color: white; background: transparent; border: none; "
                       "font-size: 16px; lineedit-password-character: 8226; }"));
    m_eye = new QToolButton(fieldRow);
    m_eye->setAutoRaise(true);
    m_eye->setIconSize(QSize(22, 22));
    m_eye->setFocusPolicy(Qt::NoFocus);
    m_eye->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_eye->setIcon(materialIcon(u"visibility", white(0.8)));
    connect(m_eye, &QToolButton::clicked, this, [this] {
        const bool obscured = m_passwordField->echoMode() == QLineEdit::Password;
        m_passwordField->setEchoMode(obscured ? QLineEdit::Normal : QLineEdit::Password);
        m_eye->setIcon(materialIcon(obscured ? u"visibility_off" : u"visibility", white(0.8)));
    });
    fieldLayout->addWidget(m_passwordField, 1);
    fieldLayout->addWidget(m_eye, 0);
    connect(m_passwordField, &QLineEdit::returnPressed, this, [this] { submitPassword(); });
    m_passwordUnlock = new GradientButton(QString(), passwordPage);
    m_passwordUnlock->setExpand(true);
    m_passwordUnlock->setButtonHeight(48);
    m_passwordUnlock->setOnPressed([this] { submitPassword(); });
    passwordColumn->addWidget(fieldRow);
    passwordColumn->addWidget(m_passwordUnlock);
    inputsLayout->addWidget(passwordPage);
    m_inputPages[0] = passwordPage;

    // PIN mode.
    auto* pinPage = new QWidget;
    auto* pinColumn = new QVBoxLayout(pinPage);
    pinColumn->setContentsMargins(0, 0, 0, 0);
    pinColumn->setSpacing(12);
    m_dots = new LockPinDots(pinPage);
    m_numpad = new LockNumpad([this](int d) { enterDigit(d); }, [this] { submitPin(); },
                              [this] { backspace(); }, pinPage);
    pinColumn->addWidget(m_dots);
    pinColumn->addWidget(m_numpad, 0, Qt::AlignHCenter);
    inputsLayout->addWidget(pinPage);
    m_inputPages[1] = pinPage;

    // No-secret mode.
    auto* plainPage = new QWidget;
    auto* plainColumn = new QVBoxLayout(plainPage);
    plainColumn->setContentsMargins(0, 0, 0, 0);
    plainColumn->setSpacing(12);
    m_noPasswordText = new QLabel(plainPage);
    m_noPasswordText->setAlignment(Qt::AlignCenter);
    m_noPasswordText->setWordWrap(true);
    m_noPasswordText->setStyleSheet(
        QStringLiteral("color: rgba(255,255,255,0.8); font-size: 14px;"));
    m_plainUnlock = new GradientButton(QString(), plainPage);
    m_plainUnlock->setExpand(true);
    m_plainUnlock->setButtonHeight(48);
    // Nothing to check: such an account is never locked by the timers in the first place.
    m_plainUnlock->setOnPressed([this] { unlockNow(); });
    plainColumn->addWidget(m_noPasswordText);
    plainColumn->addWidget(m_plainUnlock);
    inputsLayout->addWidget(plainPage);
    m_inputPages[2] = plainPage;
    m_columnLayout->addWidget(m_inputs);

    m_errorLabel = new QLabel(m_column);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(
        QStringLiteral("color: #F87171; font-size: 13px; font-weight: 600;"));
    m_columnLayout->addWidget(m_errorLabel);

    m_buttonRow = new QWidget(m_column);
    auto* buttons = new QBoxLayout(QBoxLayout::LeftToRight, m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    m_badgeButton = new QPushButton(m_buttonRow);
    m_badgeButton->setIcon(materialIcon(u"nfc", Qt::white));
    m_switchButton = new QPushButton(m_buttonRow);
    for (QPushButton* b : {m_badgeButton, m_switchButton}) {
        b->setStyleSheet(QString::fromLatin1(kOutlinedButtonStyle));
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b, 1);
    }
    connect(m_badgeButton, &QPushButton::clicked, this, [this] { openBadgeDialog(); });
    connect(m_switchButton, &QPushButton::clicked, this, [this] { switchUser(); });
    m_columnLayout->addWidget(m_buttonRow);
    m_logoutButton = new QPushButton(m_column);
    m_logoutButton->setStyleSheet(QString::fromLatin1(kTextButtonStyle));
    m_logoutButton->setFocusPolicy(Qt::NoFocus);
    m_logoutButton->setCursor(Qt::PointingHandCursor);
    connect(m_logoutButton, &QPushButton::clicked, this, [this] { confirmLogout(); });
    m_columnLayout->addWidget(m_logoutButton, 0, Qt::AlignHCenter);
    m_columnLayout->addStretch(1);

    m_bufferTimer = m_container->read(autoLockTimersProvider)();
    m_shakeTimer = m_container->read(autoLockTimersProvider)();

    retranslate();
    refresh();
    QPointer<LockOverlay> self(this);
    runDetached(QStringLiteral("LockOverlay/load"),
                [](QPointer<LockOverlay> overlay) -> QCoro::Task<> {
                    if (!overlay)
                        co_return;
                    QCoro::Task<std::optional<User>> reload = overlay->reloadUser();
                    std::optional<User> user = co_await std::move(reload);
                    if (overlay && overlay->alive()) {
                        overlay->m_userLoaded = true;
                        overlay->setUser(std::move(user));
                    }
                }(self));
}

LockOverlay::~LockOverlay()
{
    // The buffer timer must not fire into a screen that has gone.
    m_bufferTimer.reset();
    m_shakeTimer.reset();
}

void LockOverlay::dismiss()
{
    m_gone = true;
    m_bufferTimer->stop();
    m_shakeTimer->stop();
    closeBadgeDialog();
    hide();
    deleteLater();
}

bool LockOverlay::compact() const { return width() < kCompactBelowWidth; }

QCoro::Task<> LockOverlay::loaded()
{
    QPointer<LockOverlay> self(this);
    while (self && !self->m_userLoaded) {
        QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await std::move(pause);
    }
}

QCoro::Task<std::optional<User>> LockOverlay::reloadUser()
{
    const AuthState session = m_container->read(authProvider);
    if (!session.username)
        co_return std::nullopt;
    try {
        const std::shared_ptr<AppDatabase> db = m_container->read(databaseProvider);
        UserQueries users(*db);
        QCoro::Task<std::optional<User>> lookup = users.getUserByUsername(*session.username);
        std::optional<User> user = co_await std::move(lookup);
        co_return user;
    } catch (const std::exception& e) {
        // Without the row only the badge and other users' credentials can open the screen.
        logError(QStringLiteral("ui"), QStringLiteral("lock_overlay.cpp#reloadUser"),
                 QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

void LockOverlay::setUser(std::optional<User> user)
{
    const LockUnlockMode before = m_mode;
    m_user = std::move(user);
    m_mode = lockUnlockModeFor(m_user);
    refresh();
    if (m_mode != before)
        focusInput();
}

void LockOverlay::focusInput()
{
    // The mode's input takes the focus when it is first shown.
    if (m_badgeDialogShown)
        return;
    if (m_mode == LockUnlockMode::password)
        m_passwordField->setFocus();
    else
        setFocus();
}

void LockOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    focusInput();
}

void LockOverlay::setPin(QString pin)
{
    m_pin = std::move(pin);
    refresh();
}

void LockOverlay::clearScanBuffer()
{
    m_scanBuffer.clear();
    m_fastTyping = false;
}

void LockOverlay::startShake()
{
    m_shake = true;
    m_dots->setShake(true);
    QPointer<LockOverlay> self(this);
    m_shakeTimer->start(std::chrono::milliseconds(kShakeMs), TimerRepeat::Once, [self] {
        if (!self || !self->alive())
            return;
        self->m_shake = false;
        self->m_dots->setShake(false);
    });
}

void LockOverlay::retranslate()
{
    const bool small = compact();
    QFont titleFont = font();
    titleFont.setPixelSize(small ? 20 : 26);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    m_title->setText(pickLanguageText(QStringLiteral("الجلسة مقفلة"),
                                      QStringLiteral("Session verrouillée"),
                                      QStringLiteral("Session locked")));
    static_cast<HintPill*>(m_hint)->setText(
        pickLanguageText(QStringLiteral("مرّر بطاقة NFC أو امسح الباركود للفتح الفوري"),
                         QStringLiteral("Passez un badge NFC ou scannez un code-barres"),
                         QStringLiteral("Tap NFC card or scan barcode to unlock")));
    m_passwordField->setPlaceholderText(pickLanguageText(
        QStringLiteral("كلمة المرور"), QStringLiteral("Mot de passe"), QStringLiteral("Password")));
    const QString unlock = pickLanguageText(
        QStringLiteral("فتح القفل"), QStringLiteral("Déverrouiller"), QStringLiteral("Unlock"));
    m_passwordUnlock->setLabel(unlock);
    m_plainUnlock->setLabel(unlock);
    m_noPasswordText->setText(pickLanguageText(QStringLiteral("هذا الحساب بلا كلمة مرور"),
                                               QStringLiteral("Ce compte n'a pas de mot de passe"),
                                               QStringLiteral("This account has no password")));
    m_badgeButton->setText(pickLanguageText(QStringLiteral("NFC / باركود"),
                                            QStringLiteral("NFC / Code-barres"),
                                            QStringLiteral("NFC / Barcode")));
    m_switchButton->setText(pickLanguageText(QStringLiteral("تغيير المستخدم"),
                                             QStringLiteral("Changer d'utilisateur"),
                                             QStringLiteral("Switch user")));
    m_logoutButton->setText(pickLanguageText(QStringLiteral("تسجيل الخروج"),
                                             QStringLiteral("Se déconnecter"),
                                             QStringLiteral("Logout")));

    static_cast<LockIconBadge*>(m_lockIcon)->setCompact(small);
    m_columnLayout->setSpacing(small ? 10 : 16);
    m_column->setMaximumWidth(small ? kCompactMaxWidth : kMaxWidth);
    // Side by side when there is room, one above the other on a narrow screen.
    static_cast<QBoxLayout*>(m_buttonRow->layout())
        ->setDirection(small ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void LockOverlay::refresh()
{
    m_username->setText(m_container->read(authProvider).username.value_or(QString()));
    m_inputPages[0]->setVisible(m_mode == LockUnlockMode::password);
    m_inputPages[1]->setVisible(m_mode == LockUnlockMode::pin);
    m_inputPages[2]->setVisible(m_mode == LockUnlockMode::noCredential);
    m_passwordField->setEnabled(!m_busy);
    m_passwordUnlock->setLoading(m_busy);
    m_dots->setPin(m_pin.size());
    m_numpad->update(m_busy, m_pin.size());
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_badgeButton->setEnabled(!m_busy);
    m_switchButton->setEnabled(!m_busy);
    m_logoutButton->setEnabled(!m_busy);
}

void LockOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    retranslate();
    if (m_badgeLayer)
        m_badgeLayer->setGeometry(rect());
}

void LockOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor backdrop(Qt::black);
    backdrop.setAlphaF(0.85);
    p.fillRect(rect(), backdrop);
}

void LockOverlay::enterDigit(int digit)
{
    if (m_busy || m_pin.size() >= 6)
        return;
    m_pin.append(QChar(u'0' + digit));
    m_error.reset();
    refresh();
    if (m_pin.size() == 6)
        submitPin();
}

void LockOverlay::backspace()
{
    if (m_busy || m_pin.isEmpty())
        return;
    m_pin.chop(1);
    m_error.reset();
    refresh();
}

void LockOverlay::submitPin()
{
    if (m_busy || m_pin.size() < 4 || m_pin.size() > 6)
        return;
    runDetached(QStringLiteral("LockOverlay/pin"), pinCheck(m_pin));
}

void LockOverlay::submitPassword()
{
    if (m_busy || m_passwordField->text().isEmpty())
        return;
    runDetached(QStringLiteral("LockOverlay/password"), passwordCheck(m_passwordField->text()));
}

void LockOverlay::submitBadge(const QString& code)
{
    runDetached(QStringLiteral("LockOverlay/badge"), badgeCheck(code));
}

void LockOverlay::unlockNow()
{
    if (!alive())
        return;
    m_container->read(autoLockServiceProvider)->unlock();
}

// A typed secret of the locked user counts toward the same throttle as the login, so the
// lock screen offers no way around it.
QCoro::Task<bool> LockOverlay::verifyLockedPassword(User user, QString secret)
{
    if (user.passwordHash.trimmed().isEmpty())
        co_return false;
    QCoro::Task<bool> checking = checkUserPassword(std::move(user), std::move(secret));
    const bool ok = co_await std::move(checking);
    co_return ok;
}

QCoro::Task<bool> LockOverlay::verifyLockedPin(User user, QString secret)
{
    if (blank(user.pinHash))
        co_return false;
    QCoro::Task<bool> checking = checkUserPin(std::move(user), std::move(secret));
    const bool ok = co_await std::move(checking);
    co_return ok;
}

QCoro::Task<bool> LockOverlay::matchesLockedUser(QString secret, LockedSecret kind)
{
    QCoro::Task<std::optional<User>> reload = reloadUser();
    const std::optional<User> user = co_await std::move(reload);
    if (!user)
        co_return false;
    bool ok = false;
    if (kind != LockedSecret::password) {
        QCoro::Task<bool> asPin = verifyLockedPin(*user, secret);
        ok = co_await std::move(asPin);
    }
    if (!ok && kind != LockedSecret::pin) {
        QCoro::Task<bool> asPassword = verifyLockedPassword(*user, secret);
        ok = co_await std::move(asPassword);
    }
    co_return ok;
}

void LockOverlay::beginCheck()
{
    m_busy = true;
    m_error.reset();
    refresh();
}

void LockOverlay::failCheck(QString message)
{
    m_busy = false;
    m_error = std::move(message);
    refresh();
}

QCoro::Task<> LockOverlay::passwordCheck(QString text)
{
    if (text.isEmpty())
        co_return;
    QPointer<LockOverlay> self(this);
    beginCheck();
    QCoro::Task<bool> own = matchesLockedUser(text, LockedSecret::password);
    const bool ok = co_await std::move(own);
    if (!self || !self->alive())
        co_return;
    if (ok) {
        unlockNow();
        co_return;
    }
    // Perhaps a badge that landed in the field, or another user's credentials.
    const auto auth = m_container->notifier(authProvider);
    QCoro::Task<bool> badge = auth->loginWithBadge(text);
    const bool asBadge = co_await std::move(badge);
    if (!self || !self->alive())
        co_return;
    if (asBadge) {
        unlockNow();
        co_return;
    }
    m_passwordField->clear();
    failCheck(pickLanguageText(QStringLiteral("كلمة المرور أو البطاقة غير صحيحة"),
                               QStringLiteral("Mot de passe ou badge incorrect"),
                               QStringLiteral("Wrong password or badge")));
    m_passwordField->setFocus();
}

QCoro::Task<> LockOverlay::pinCheck(QString pin)
{
    if (pin.size() < 4 || pin.size() > 6)
        co_return;
    QPointer<LockOverlay> self(this);
    beginCheck();
    QCoro::Task<bool> own = matchesLockedUser(pin, LockedSecret::pin);
    const bool ok = co_await std::move(own);
    if (!self || !self->alive())
        co_return;
    if (ok) {
        unlockNow();
        co_return;
    }
    // A wrong PIN is never tried as a badge.
    m_pin.clear();
    failCheck(pickLanguageText(QStringLiteral("PIN خاطئ"), QStringLiteral("PIN incorrect"),
                               QStringLiteral("Wrong PIN")));
    startShake();
}

QCoro::Task<> LockOverlay::badgeCheck(QString code)
{
    if (m_busy || code.trimmed().size() < 3)
        co_return;
    QPointer<LockOverlay> self(this);
    beginCheck();
    const auto auth = m_container->notifier(authProvider);
    QCoro::Task<bool> badge = auth->loginWithBadge(code);
    const bool asBadge = co_await std::move(badge);
    if (!self || !self->alive())
        co_return;
    if (asBadge) {
        unlockNow();
        co_return;
    }
    QCoro::Task<bool> own = matchesLockedUser(code, LockedSecret::either);
    const bool ok = co_await std::move(own);
    if (!self || !self->alive())
        co_return;
    if (ok) {
        unlockNow();
        co_return;
    }
    m_pin.clear();
    failCheck(pickLanguageText(QStringLiteral("بطاقة NFC أو الباركود غير مرتبط بأي حساب"),
                               QStringLiteral("Badge NFC ou code-barres non reconnu"),
                               QStringLiteral("Unrecognized NFC badge or barcode")));
    startShake();
}

bool LockOverlay::handleKey(QKeyEvent* event)
{
    if (m_badgeDialogShown || m_mode == LockUnlockMode::password || m_busy)
        return false;
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QString code = m_scanBuffer.trimmed();
        clearScanBuffer();
        m_bufferTimer->stop();
        if (code.size() >= 4) {
            submitBadge(code);
            return true;
        }
        if (m_mode == LockUnlockMode::pin && m_pin.size() >= 4 && m_pin.size() <= 6) {
            submitPin();
            return true;
        }
        return false;
    }
    if (m_mode == LockUnlockMode::pin && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        clearScanBuffer();
        backspace();
        return true;
    }
    const QString text = event->text();
    if (text.size() != 1 || text.at(0).unicode() < 32)
        return false;

    const qint64 now = Clock::current().elapsedMs();
    const qint64 sinceLast = m_lastKeyMs ? now - *m_lastKeyMs : 9999;
    if (sinceLast > kScanPauseMs)
        clearScanBuffer();
    else if (sinceLast < kFastKeyMs)
        m_fastTyping = true;
    m_lastKeyMs = now;
    m_scanBuffer.append(text);
    QPointer<LockOverlay> self(this);
    m_bufferTimer->start(std::chrono::milliseconds(kBufferClearMs), TimerRepeat::Once, [self] {
        if (self)
            self->clearScanBuffer();
    });

    if (m_mode == LockUnlockMode::noCredential)
        return true;
    const QChar c = text.at(0);
    if (!m_fastTyping && c >= u'0' && c <= u'9' && m_scanBuffer.size() <= 6)
        enterDigit(c.unicode() - u'0');
    else if (!m_pin.isEmpty())
        setPin(QString()); // a scanner burst must not leave digits in the PIN
    return true;
}

void LockOverlay::keyPressEvent(QKeyEvent* event)
{
    if (handleKey(event))
        event->accept();
    else
        event->ignore();
}

void LockOverlay::openBadgeDialog()
{
    if (m_busy || m_badgeDialogShown)
        return;
    const LockBadgeDialogHook show = m_container->read(lockBadgeDialogProvider);
    if (!show)
        return;
    m_badgeDialogShown = true;
    auto* layer = new QWidget(this);
    layer->setObjectName(QStringLiteral("lockBadgeLayer"));
    layer->setAttribute(Qt::WA_StyledBackground);
    layer->setStyleSheet(QStringLiteral("#lockBadgeLayer { background: rgba(0,0,0,166); }"));
    layer->setGeometry(rect());
    m_badgeLayer = layer;
    QPointer<LockOverlay> self(this);
    auto onCode = [self](QString code) {
        if (!self || !self->alive())
            return;
        self->closeBadgeDialog();
        self->submitBadge(code);
    };
    auto onClose = [self] {
        if (!self || !self->alive())
            return;
        self->closeBadgeDialog();
        if (self->m_mode != LockUnlockMode::password)
            self->setFocus();
    };
    QWidget* dialog = show(layer, onCode, onClose);
    if (dialog) {
        auto* centre = new QVBoxLayout(layer);
        centre->addWidget(dialog, 0, Qt::AlignCenter);
    }
    layer->show();
    layer->raise();
}

void LockOverlay::closeBadgeDialog()
{
    m_badgeDialogShown = false;
    if (m_badgeLayer) {
        m_badgeLayer->hide();
        m_badgeLayer->deleteLater();
    }
}

void LockOverlay::endSession()
{
    if (!alive())
        return;
    ProviderContainer* container = m_container;
    const auto service = container->read(autoLockServiceProvider);
    service->stop();
    container->notifier(authProvider)->logout();
    // The shop's daily closing lock must survive a change of cashier: plan it again.
    service->rescheduleDailyLock();
}

void LockOverlay::switchUser() { endSession(); }

void LockOverlay::confirmLogout()
{
    runDetached(QStringLiteral("LockOverlay/logout"), logoutAfterConfirm());
}

QCoro::Task<> LockOverlay::logoutAfterConfirm()
{
    if (m_busy)
        co_return;
    QPointer<LockOverlay> self(this);
    QCoro::Task<bool> ask = VkConfirmDialog::show(
        this,
        pickLanguageText(QStringLiteral("تسجيل الخروج؟"), QStringLiteral("Déconnexion ?"),
                         QStringLiteral("Logout?")),
        pickLanguageText(QStringLiteral("هل تريد فعلاً تسجيل الخروج؟"),
                         QStringLiteral("Voulez-vous vraiment vous déconnecter ?"),
                         QStringLiteral("Are you sure you want to logout?")),
        pickLanguageText(QStringLiteral("خروج"), QStringLiteral("Déconnexion"),
                         QStringLiteral("Logout")),
        pickLanguageText(QStringLiteral("إلغاء"), QStringLiteral("Annuler"),
                         QStringLiteral("Cancel")));
    const bool yes = co_await std::move(ask);
    if (yes && self)
        self->endSession();
}

} // namespace varnek
