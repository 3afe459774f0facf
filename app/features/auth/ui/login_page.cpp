#include "features/auth/ui/login_page.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <qcoro/qcorosignal.h>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "core/services/window_service.h"
#include "core/ui/material_icon.h"
#include "features/auth/providers/login_hooks.h"
#include "features/auth/ui/login_page_frame.h"
#include "features/auth/ui/login_style.h"
#include "features/auth/ui/login_user_strip.h"
#include "features/auth/ui/nfc_qr_login_dialog.h"
#include "features/auth/ui/nfc_qr_quick_pill.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "shared/widgets/gradient_button.h"
#include "shared/widgets/login_keypad_key.h"

namespace varnek::login {

namespace {

constexpr int kMaxPin = 6;
constexpr int kMinPin = 4;
constexpr qint64 kScanGapMs = 800;
constexpr int kScanClearMs = 900;
constexpr int kAutoSubmitMs = 120;
constexpr int kShakeMs = 360;

const QColor kAccent = QColor::fromRgba(0xFF5B82FF);
const QColor kAccentGlow = QColor::fromRgba(0xFF1E45E0);
const QColor kErrorRed = QColor::fromRgba(0xFFC2362F);

QColor white(double alpha) { return loginWhite(alpha); }

QLabel* label(const QString& text, int px, QFont::Weight weight, const QColor& colour,
              QWidget* parent)
{
    return loginLabel(text, px, weight, colour, parent);
}

QToolButton* textButton(const QString& text, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    b->setStyleSheet(QStringLiteral(
        "QToolButton { color: rgba(255,255,255,190); border: none; padding: 4px 8px; "
        "font-size: 13px; font-weight: 600; background: transparent; }"
        "QToolButton:hover { color: white; }"));
    return b;
}

bool isEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// Gives the whole page body the physical keyboard: keys its children pass on arrive here,
// and Escape is taken before the window's own Escape shortcut.
class KeyboardScope final : public QWidget
{
public:
    KeyboardScope(LoginPage* page, QWidget* parent) : QWidget(parent), m_page(page)
    {
        setObjectName(QStringLiteral("varnek_login_keyboard"));
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                event->accept();
                return true;
            }
        }
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_page->_onKeyEvent(event))
            event->accept();
        else
            event->ignore();
    }

private:
    LoginPage* m_page;
};

// Lays the PIN form out: dots, gap, pad sized from what is left, gap, the row of buttons.
class PinForm final : public QWidget
{
public:
    PinForm(PinDots* dots, Numpad* pad, QWidget* actions, QWidget* parent)
        : QWidget(parent), m_dots(dots), m_pad(pad), m_actions(actions)
    {
        dots->setParent(this);
        pad->setParent(this);
        actions->setParent(this);
        setMinimumHeight(50 + 44 + 16 + 12);
    }

    double gapAfterDots() const { return window()->height() < 720 ? 10 : 16; }
    double gapAfterPad() const { return window()->height() < 720 ? 8 : 12; }

    void place()
    {
        const double body = height();
        const double padBox = std::clamp(body - gapAfterDots() - gapAfterPad() - 50 - 44, 0.0,
                                         460.0);
        m_pad->place(QSizeF(width(), padBox));
        double y = 0;
        const int dotsHeight = m_dots->sizeHint().height();
        m_dots->setGeometry(0, 0, width(), dotsHeight);
        y = std::max<double>(50, dotsHeight) + gapAfterDots();
        m_pad->move((width() - m_pad->width()) / 2, int(y));
        y += m_pad->height() + gapAfterPad();
        const QSize row = m_actions->sizeHint();
        m_actions->setGeometry((width() - row.width()) / 2, int(y), row.width(), row.height());
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    PinDots* m_dots;
    Numpad* m_pad;
    QWidget* m_actions;
};

} // namespace

// ---- PIN dots ----

PinDots::PinDots(QWidget* parent) : QWidget(parent), m_jolt(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("loginPinDots"));
    m_jolt->setDuration(80);
    m_jolt->setEasingCurve(QEasingCurve::InElastic);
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
        m_jolt->setStartValue(m_offset);
        m_jolt->setEndValue(shake ? 0.02 * width() : 0.0);
        m_jolt->start();
    }
    update();
}

int PinDots::circleCount() const { return std::clamp(m_digits, kMinPin, kMaxPin); }

QString PinDots::_errorText() const
{
    return pickLanguageText("PIN غير صحيح", "PIN incorrect", "Wrong PIN");
}

QSize PinDots::sizeHint() const { return QSize(200, 50); }

void PinDots::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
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
                    QColor glow = kAccentGlow;
                    glow.setAlphaF(0.45 / (r + 1));
                    p.setPen(Qt::NoPen);
                    p.setBrush(glow);
                    p.drawEllipse(circle.adjusted(-2.0 * r, -2.0 * r, 2.0 * r, 2.0 * r));
                }
            }
            p.setPen(Qt::NoPen);
            p.setBrush(m_error ? kErrorRed : kAccent);
            p.drawEllipse(circle);
        } else {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(white(0.3), 2));
            p.drawEllipse(circle.adjusted(1, 1, -1, -1));
        }
    }
    if (m_error) {
        QFont f = font();
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(kErrorRed);
        p.drawText(QRectF(m_offset, 26, width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                   _errorText());
    }
}

// ---- Numpad ----

Numpad::Numpad(std::function<void(const QString&)> onDigit, std::function<void()> onSubmit,
               std::function<void()> onBackspace, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loginNumpad"));
    const auto makeKey = [this](const QString& text, const QIcon& icon) {
        auto* key = new LoginKeypadKey(text, icon, QSizeF(60, 60), this);
        // The page body keeps the keyboard; the keys are for pointers and touch.
        key->setFocusPolicy(Qt::NoFocus);
        return key;
    };
    for (int d = 0; d <= 9; ++d) {
        LoginKeypadKey* key = makeKey(QString::number(d), QIcon());
        connect(key, &LoginKeypadKey::tapped, this, [onDigit, d] { onDigit(QString::number(d)); });
        m_digits.append(key);
    }
    m_submit = makeKey(QString(), materialIcon(u"check", Qt::black));
    m_submit->setObjectName(QStringLiteral("loginPinSubmit"));
    connect(m_submit, &LoginKeypadKey::tapped, this, [onSubmit] { onSubmit(); });
    m_backspace = makeKey(QString(), materialIcon(u"backspace", Qt::black));
    connect(m_backspace, &LoginKeypadKey::tapped, this, [onBackspace] { onBackspace(); });
}

LoginKeypadKey* Numpad::digitKey(int digit) const { return m_digits.value(digit); }

void Numpad::setState(bool busy, bool canSubmit)
{
    for (LoginKeypadKey* key : m_digits)
        key->setDisabledKey(busy);
    m_backspace->setDisabledKey(busy);
    m_submit->setDisabledKey(busy || !canSubmit);
    m_submit->setAccent(!busy && canSubmit);
}

void Numpad::place(QSizeF available)
{
    const double width = std::clamp(available.width(), 240.0, 420.0);
    m_gap = width >= 280 ? 10 : 8;
    m_keyWidth = (width - 2 * m_gap) / 3;
    const double room = available.height() - 3 * m_gap;
    m_keyHeight = room > 0 ? std::min(room / 4, m_keyWidth) : 0.7 * m_keyWidth;
    // Rows 1-2-3, 4-5-6, 7-8-9, then submit, 0, backspace; mirrored in right-to-left.
    const QList<LoginKeypadKey*> order = {m_digits[1], m_digits[2], m_digits[3], m_digits[4],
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

// ---- Page ----

LoginPage::LoginPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_scanTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("LoginPage"));
    m_scanTimer->setSingleShot(true);
    m_scanTimer->setInterval(kScanClearMs);
    connect(m_scanTimer, &QTimer::timeout, this, [this] {
        m_scanBuffer.clear();
        m_lastScanKeyMs.reset();
    });
    m_background = new LoginBackground(this);
    m_desktop = width() >= 700;
    build();
    // A change of language rebuilds the page in the new language, state kept.
    m_subscriptions.push_back(m_container.listen(localeProvider, [this](const QString&) {
        QTimer::singleShot(0, this, [this] { build(); });
    }));
}

LoginPage::~LoginPage() { m_scanTimer->stop(); }

QString LoginPage::invalidCredentialsText(const QString& code)
{
    const QString catalogue = (code == QLatin1String("fr") || code == QLatin1String("en"))
                                  ? code
                                  : QStringLiteral("ar");
    return lookupAppLocalizations(catalogue).text(u"invalidCredentials");
}

LoginMode LoginPage::mode() const
{
    if (!m_selected)
        return LoginMode::noUser;
    if (m_selected->loginMode == QLatin1String("pin") && m_selected->pinHash)
        return LoginMode::pin;
    if (m_selected->passwordHash.trimmed().isEmpty())
        return LoginMode::noPassword;
    return LoginMode::password;
}

bool LoginPage::isCompact() const
{
    return m_keyboardInset > 0 || height() < 720 || mode() == LoginMode::noPassword;
}

bool LoginPage::clockShown() const { return m_clock && !m_clock->isHidden(); }

QString LoginPage::titleText() const
{
    if (!m_selected)
        return pickLanguageText("مرحباً بعودتك!", "Bon retour !", "Welcome Back!");
    const QString display = m_selected->displayName.value_or(QString());
    return pickLanguageText("مرحباً، ", "Bonjour, ", "Hi, ")
           + (display.isEmpty() ? m_selected->username : display);
}

QString LoginPage::subtitleText() const
{
    if (!m_selected)
        return pickLanguageText("اختر حسابك للمتابعة", "Sélectionnez votre compte",
                                "Please select your account");
    return pickLanguageText("أدخل رمز الدخول الخاص بك", "Entrez votre code d'accès",
                            "Enter your access code");
}

void LoginPage::setKeyboardInset(int pixels)
{
    m_keyboardInset = std::max(0, pixels);
    refresh();
}

QWidget* LoginPage::buildAuthPanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("loginAuthPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(0);
    m_title = label(QString(), 28, QFont::Black, Qt::white, panel);
    m_subtitle = label(QString(), 15, QFont::Medium, white(0.6), panel);
    column->addStretch(1);
    column->addWidget(m_title);
    column->addSpacing(6);
    column->addWidget(m_subtitle);
    column->addSpacing(18);
    m_strip = new AvatarStrip(
        m_container, std::nullopt, [this](const User& user) { _selectUser(user); }, isCompact(),
        panel);
    column->addWidget(m_strip);
    column->addSpacing(16);

    m_forms = new QStackedWidget(panel);
    m_forms->setObjectName(QStringLiteral("loginAuthBody"));

    // No user selected: the hint pill.
    auto* hintPage = new QWidget;
    auto* hintColumn = new QVBoxLayout(hintPage);
    hintColumn->setContentsMargins(0, 0, 0, 0);
    auto* pill = new QWidget(hintPage);
    pill->setObjectName(QStringLiteral("loginStartHint"));
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setFixedHeight(44);
    pill->setStyleSheet(
        QStringLiteral("#loginStartHint { background: rgba(255,255,255,14); border: 1px solid "
                       "rgba(255,255,255,30); border-radius: 21px; }"));
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(18, 0, 18, 0);
    auto* touch = new QLabel(pill);
    touch->setPixmap(materialIcon(u"touch_app", white(0.8)).pixmap(20, 20));
    pillRow->addWidget(touch);
    pillRow->addWidget(label(pickLanguageText("اختر حسابك للبدء", "Sélectionnez votre compte",
                                              "Tap your account to start"),
                             14, QFont::Medium, white(0.8), pill));
    hintColumn->addWidget(pill, 0, Qt::AlignHCenter | Qt::AlignTop);
    hintColumn->addStretch(1);
    m_forms->addWidget(hintPage);

    // PIN mode.
    m_dots = new PinDots;
    m_numpad = new Numpad([this](const QString& d) { _appendPinDigit(d); },
                          [this] { runDetached(QStringLiteral("login/pin"), _submitPin()); },
                          [this] { _backspacePin(); });
    auto* pinActions = new QWidget;
    auto* pinRow = new QHBoxLayout(pinActions);
    pinRow->setContentsMargins(0, 0, 0, 0);
    pinRow->setSpacing(4);
    QToolButton* pinSwitch = textButton(
        pickLanguageText("تبديل المستخدم", "Changer d'utilisateur", "Switch user"), pinActions);
    connect(pinSwitch, &QToolButton::clicked, this, [this] { _switchUser(); });
    QToolButton* forgotPin = textButton(
        pickLanguageText("نسيت الرمز؟", "PIN oublié?", "Forgot PIN?"), pinActions);
    connect(forgotPin, &QToolButton::clicked, this,
            [this] { runDetached(QStringLiteral("login/recovery"), _showRecoveryDialog()); });
    pinRow->addWidget(pinSwitch);
    pinRow->addWidget(label(QStringLiteral("•"), 13, QFont::Bold, white(0.4), pinActions));
    pinRow->addWidget(forgotPin);
    m_pinForm = new PinForm(m_dots, m_numpad, pinActions, nullptr);
    m_forms->addWidget(m_pinForm);

    // Password and no-password modes.
    m_passwordForm = new QWidget;
    auto* passwordOuter = new QHBoxLayout(m_passwordForm);
    passwordOuter->setContentsMargins(0, 0, 0, 0);
    auto* passwordColumnBox = new QWidget(m_passwordForm);
    passwordColumnBox->setMaximumWidth(380);
    auto* passwordColumn = new QVBoxLayout(passwordColumnBox);
    passwordColumn->setContentsMargins(0, 0, 0, 0);
    passwordColumn->setSpacing(0);

    m_passwordBox = new QWidget(passwordColumnBox);
    m_passwordBox->setObjectName(QStringLiteral("loginPasswordBox"));
    m_passwordBox->setAttribute(Qt::WA_StyledBackground);
    auto* fieldRow = new QHBoxLayout(m_passwordBox);
    fieldRow->setContentsMargins(14, 4, 8, 4);
    auto* keyIcon = new QLabel(m_passwordBox);
    keyIcon->setPixmap(materialIcon(u"key", white(0.6)).pixmap(20, 20));
    fieldRow->addWidget(keyIcon);
    m_password = new QLineEdit(m_passwordBox);
    m_password->setObjectName(QStringLiteral("loginPasswordField"));
    m_password->setPlaceholderText(QStringLiteral("••••••••"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMinimumHeight(40);
    m_password->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; color: white; "
                       "font-size: 16px; lineedit-password-character: 8226; }"));
    fieldRow->addWidget(m_password, 1);
    auto* eye = new QToolButton(m_passwordBox);
    eye->setObjectName(QStringLiteral("loginPasswordEye"));
    eye->setAutoRaise(true);
    eye->setFocusPolicy(Qt::NoFocus);
    eye->setCursor(Qt::PointingHandCursor);
    eye->setIconSize(QSize(20, 20));
    eye->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(eye, &QToolButton::clicked, this, [this] { togglePasswordVisibility(); });
    m_eye = new QAction(eye);
    eye->setDefaultAction(m_eye);
    connect(m_eye, &QAction::triggered, this, [] {});
    fieldRow->addWidget(eye);
    connect(m_password, &QLineEdit::returnPressed, this,
            [this] { runDetached(QStringLiteral("login/password"), _submitPassword()); });
    passwordColumn->addWidget(m_passwordBox);

    m_noPasswordHint = new QWidget(passwordColumnBox);
    m_noPasswordHint->setObjectName(QStringLiteral("loginNoPasswordHint"));
    m_noPasswordHint->setAttribute(Qt::WA_StyledBackground);
    m_noPasswordHint->setStyleSheet(
        QStringLiteral("#loginNoPasswordHint { background: rgba(255,255,255,14); "
                       "border: 1px solid rgba(255,255,255,30); border-radius: 14px; }"));
    auto* hintRow = new QHBoxLayout(m_noPasswordHint);
    hintRow->setContentsMargins(14, 12, 14, 12);
    auto* lockIcon = new QLabel(m_noPasswordHint);
    lockIcon->setPixmap(materialIcon(u"lock_open", white(0.75)).pixmap(20, 20));
    hintRow->addWidget(lockIcon, 0, Qt::AlignTop);
    QLabel* hintText = label(
        pickLanguageText("هذا الحساب بلا كلمة مرور — اضغط \"دخول\" للمتابعة.",
                         "Ce compte n'a pas de mot de passe — appuyez sur \"Connexion\".",
                         "This account has no password — tap \"Sign in\" to continue."),
        13, QFont::Medium, white(0.8), m_noPasswordHint);
    hintText->setWordWrap(true);
    hintText->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    hintRow->addWidget(hintText, 1);
    passwordColumn->addWidget(m_noPasswordHint);

    m_passwordError = label(QString(), 12, QFont::Bold, kErrorRed, passwordColumnBox);
    m_passwordError->setObjectName(QStringLiteral("loginPasswordError"));
    m_passwordError->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_passwordError->setContentsMargins(6, 6, 6, 0);
    passwordColumn->addWidget(m_passwordError);
    passwordColumn->addSpacing(14);

    m_signIn = new GradientButton(pickLanguageText("دخول", "Connexion", "Sign in"),
                                  passwordColumnBox);
    m_signIn->setObjectName(QStringLiteral("loginSignIn"));
    m_signIn->setExpand(true);
    m_signIn->setButtonHeight(50);
    m_signIn->setIcon(materialIcon(u"arrow_forward", Qt::white));
    m_signIn->setOnPressed(
        [this] { runDetached(QStringLiteral("login/password"), _submitPassword()); });
    passwordColumn->addWidget(m_signIn);
    passwordColumn->addSpacing(12);

    auto* passwordActions = new QWidget(passwordColumnBox);
    auto* passwordRow = new QHBoxLayout(passwordActions);
    passwordRow->setContentsMargins(0, 0, 0, 0);
    passwordRow->setSpacing(4);
    passwordRow->addStretch(1);
    QToolButton* passwordSwitch = textButton(
        pickLanguageText("تبديل المستخدم", "Changer d'utilisateur", "Switch user"),
        passwordActions);
    connect(passwordSwitch, &QToolButton::clicked, this, [this] { _switchUser(); });
    m_forgotSeparator = label(QStringLiteral("•"), 13, QFont::Bold, white(0.4), passwordActions);
    m_forgotPassword = textButton(
        pickLanguageText("نسيت كلمة المرور؟", "Mot de passe oublié?", "Forgot password?"),
        passwordActions);
    connect(m_forgotPassword, &QToolButton::clicked, this,
            [this] { runDetached(QStringLiteral("login/recovery"), _showRecoveryDialog()); });
    passwordRow->addWidget(passwordSwitch);
    passwordRow->addWidget(m_forgotSeparator);
    passwordRow->addWidget(m_forgotPassword);
    passwordRow->addStretch(1);
    passwordColumn->addWidget(passwordActions);
    passwordColumn->addStretch(1);
    passwordOuter->addWidget(passwordColumnBox);
    m_forms->addWidget(m_passwordForm);

    column->addWidget(m_forms, 100);
    column->addStretch(1);
    return panel;
}

void LoginPage::build()
{
    const bool hadFocusInPassword = m_password && m_password->hasFocus();
    const QString typed = m_password ? m_password->text() : QString();
    // The chosen section lives as long as the page, across a rebuild in another language.
    const QString section = m_strip ? m_strip->rememberedSection() : QStringLiteral("all");
    delete m_keyboardFocus;
    delete m_controls;
    m_keyboardFocus = new KeyboardScope(this, this);
    m_desktop = width() >= 700;

    auto* body = new QVBoxLayout(m_keyboardFocus);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_content = new QWidget(m_keyboardFocus);
    if (m_desktop) {
        auto* row = new QHBoxLayout(m_content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_brand = new BrandPanel(
            m_container, m_selected,
            [this] { runDetached(QStringLiteral("login/badgeDialog"), _openNfcQrDialog()); },
            m_content);
        row->addWidget(m_brand, 1);
        // The 1-pixel divider, inset 32 from top and bottom.
        auto* dividerBox = new QWidget(m_content);
        dividerBox->setFixedWidth(1);
        auto* dividerColumn = new QVBoxLayout(dividerBox);
        dividerColumn->setContentsMargins(0, 32, 0, 32);
        auto* divider = new QWidget(dividerBox);
        divider->setAutoFillBackground(true);
        QPalette pal = divider->palette();
        pal.setColor(QPalette::Window, white(0.08));
        divider->setPalette(pal);
        dividerColumn->addWidget(divider);
        row->addWidget(dividerBox);
        m_authPanel = buildAuthPanel(m_content);
        row->addWidget(m_authPanel, 1);
    } else {
        m_brand = nullptr;
        auto* column = new QVBoxLayout(m_content);
        // The window buttons float over the top right corner: the top row starts below them.
        column->setContentsMargins(12, 56, 12, 12);
        column->setSpacing(0);
        auto* top = new QHBoxLayout;
        top->setContentsMargins(0, 0, 0, 0);
        top->addWidget(new ThemeToggleButton(m_container, m_content));
        top->addWidget(new LanguageToggleButton(m_container, m_content));
        top->addWidget(new BrandCondensed(m_content), 1);
        column->addLayout(top);
        m_authPanel = buildAuthPanel(m_content);
        column->addWidget(m_authPanel, 1);
        column->addWidget(
            new NfcQrQuickPill(
                [this] { runDetached(QStringLiteral("login/badgeDialog"), _openNfcQrDialog()); },
                m_content),
            0, Qt::AlignHCenter);
    }
    body->addWidget(m_content, 1);
    m_clock = new LiveClock(m_container, m_keyboardFocus);
    body->addWidget(m_clock);

    m_controls = new LoginWindowControls(m_container, this);
    m_password->setText(typed);
    if (section != QLatin1String("all"))
        m_strip->chooseSection(section);
    m_built = true;
    placeOverlays();
    refresh();
    m_keyboardFocus->show();
    m_controls->show();
    m_controls->raise();
    if (hadFocusInPassword && mode() == LoginMode::password)
        m_password->setFocus();
    else
        m_keyboardFocus->setFocus();
}

void LoginPage::refresh()
{
    if (!m_built)
        return;
    const LoginMode currentMode = mode();
    const bool compact = isCompact();
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(height() < 640 ? 20 : (compact ? 22 : 28));
    m_title->setFont(titleFont);
    m_title->setText(titleText());
    m_subtitle->setText(subtitleText());
    m_subtitle->setVisible(m_keyboardInset == 0);
    m_strip->setCompact(compact);
    m_strip->setSelectedId(m_selected ? std::optional<qint64>(m_selected->id) : std::nullopt);
    if (m_brand)
        m_brand->setSelectedUser(m_selected);
    m_clock->setVisible(width() >= 700 && m_keyboardInset == 0);

    switch (currentMode) {
    case LoginMode::noUser: m_forms->setCurrentIndex(0); break;
    case LoginMode::pin:
        m_forms->setCurrentIndex(1);
        m_dots->show(int(m_pin.size()), m_error.has_value(), m_shake);
        m_numpad->setState(m_busy, m_pin.size() >= kMinPin && m_pin.size() <= kMaxPin);
        placeNumpad();
        break;
    case LoginMode::password:
    case LoginMode::noPassword: {
        m_forms->setCurrentIndex(2);
        const bool withField = currentMode == LoginMode::password;
        m_passwordBox->setVisible(withField);
        m_noPasswordHint->setVisible(!withField);
        m_forgotPassword->setVisible(withField);
        m_forgotSeparator->setVisible(withField);
        m_password->setEchoMode(m_passwordHidden ? QLineEdit::Password : QLineEdit::Normal);
        m_eye->setIcon(
            materialIcon(m_passwordHidden ? u"visibility" : u"visibility_off", white(0.7)));
        const bool showError = m_error.has_value() && withField;
        m_passwordBox->setStyleSheet(
            QStringLiteral(
                "#loginPasswordBox { background: rgba(255,255,255,14); border: 1.5px solid %1; "
                "border-radius: 14px; }")
                .arg(showError ? QStringLiteral("#C2362F")
                               : QStringLiteral("rgba(255,255,255,31)")));
        m_passwordError->setText(showError ? *m_error : QString());
        m_passwordError->setVisible(showError);
        m_signIn->setLoading(m_busy);
        break;
    }
    }
}

void LoginPage::placeNumpad()
{
    if (auto* form = dynamic_cast<PinForm*>(m_pinForm))
        form->place();
}

void LoginPage::placeOverlays()
{
    m_background->setGeometry(rect());
    m_background->lower();
    if (m_keyboardFocus)
        m_keyboardFocus->setGeometry(rect());
    if (m_controls) {
        const QSize s = m_controls->sizeHint();
        // 12 from the top and right edges whatever the text direction.
        m_controls->setGeometry(width() - 12 - s.width(), 12, s.width(), s.height());
        m_controls->raise();
    }
}

void LoginPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if ((width() >= 700) != m_desktop) {
        build();
        return;
    }
    placeOverlays();
    refresh();
}

void LoginPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    focusAfterFrame();
}

void LoginPage::focusAfterFrame()
{
    QPointer<LoginPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_keyboardFocus)
            return;
        // The password field takes the typing in password mode; the body otherwise. Keys
        // the field does not use still reach the page's handler.
        if (self->mode() == LoginMode::password)
            self->m_password->setFocus();
        else
            self->m_keyboardFocus->setFocus();
    });
}

void LoginPage::setError(std::optional<QString> error) { m_error = std::move(error); }

void LoginPage::startShake()
{
    m_shake = true;
    refresh();
    QPointer<LoginPage> self(this);
    QTimer::singleShot(kShakeMs, this, [self] {
        if (!self)
            return;
        self->m_shake = false;
        self->refresh();
    });
}

void LoginPage::togglePasswordVisibility()
{
    m_passwordHidden = !m_passwordHidden;
    refresh();
}

void LoginPage::_selectUser(const User& user)
{
    m_selected = user;
    m_pin.clear();
    m_password->clear();
    setError(std::nullopt);
    refresh();
    focusAfterFrame();
}

void LoginPage::_switchUser()
{
    m_selected.reset();
    m_pin.clear();
    m_password->clear();
    setError(std::nullopt);
    refresh();
    m_keyboardFocus->setFocus();
}

void LoginPage::_appendPinDigit(const QString& digit)
{
    if (m_busy || !m_selected || m_pin.size() >= kMaxPin)
        return;
    m_pin += digit;
    setError(std::nullopt);
    refresh();
    if (m_pin.size() == kMaxPin) {
        QPointer<LoginPage> self(this);
        QTimer::singleShot(kAutoSubmitMs, this, [self] {
            if (self)
                runDetached(QStringLiteral("login/pin"), self->_submitPin());
        });
    }
}

void LoginPage::_backspacePin()
{
    if (m_busy || m_pin.isEmpty())
        return;
    m_pin.chop(1);
    setError(std::nullopt);
    refresh();
}

void LoginPage::beginLogin()
{
    m_busy = true;
    setError(std::nullopt);
    refresh();
}

void LoginPage::loginRefused(const QString& message, Jolt jolt)
{
    // Haptic taps have no counterpart on a desktop; the message and the jolt carry it.
    m_busy = false;
    setError(message);
    if (jolt == Jolt::yes)
        startShake();
    else
        refresh();
}

QCoro::Task<> LoginPage::_submitPin()
{
    if (m_busy || !m_selected || m_pin.size() < kMinPin || m_pin.size() > kMaxPin)
        co_return;
    QPointer<LoginPage> self(this);
    beginLogin();
    const std::shared_ptr<AuthNotifier> auth = m_container.notifier(authProvider);
    auto attempt = auth->loginWithPin(m_selected->id, m_pin);
    const bool ok = co_await std::move(attempt);
    // On success busy stays on: the route table takes the page away.
    if (!self || ok)
        co_return;
    m_pin.clear();
    loginRefused(m_dots->_errorText(), Jolt::yes);
}

QCoro::Task<> LoginPage::_submitPassword()
{
    if (m_busy || !m_selected)
        co_return;
    const QString typed = m_password->text();
    if (typed.isEmpty() && !m_selected->passwordHash.trimmed().isEmpty())
        co_return;
    QPointer<LoginPage> self(this);
    beginLogin();
    const std::shared_ptr<AuthNotifier> auth = m_container.notifier(authProvider);
    auto attempt = auth->login(m_selected->username, typed);
    const bool ok = co_await std::move(attempt);
    if (!self || ok)
        co_return;
    m_password->clear();
    loginRefused(invalidCredentialsText(currentLanguageCode()), Jolt::no);
}

QCoro::Task<> LoginPage::_submitBadgeLogin(QString code)
{
    if (m_busy)
        co_return;
    const QString trimmed = code.trimmed();
    if (trimmed.size() < 3)
        co_return;
    QPointer<LoginPage> self(this);
    beginLogin();
    const std::shared_ptr<AuthNotifier> auth = m_container.notifier(authProvider);
    auto attempt = auth->loginWithBadge(trimmed);
    const bool ok = co_await std::move(attempt);
    if (!self || ok)
        co_return;
    loginRefused(pickLanguageText("بطاقة NFC أو رمز QR غير مرتبط بأي حساب",
                                  "Badge NFC ou QR non reconnu",
                                  "Unrecognized NFC badge or QR code"),
                 Jolt::yes);
}

QCoro::Task<> LoginPage::_openNfcQrDialog()
{
    QPointer<LoginPage> self(this);
    NfcQrLoginDialogOptions options;
    options.allowBinding = true;
    options.forUnlock = false;
    QPointer<NfcQrLoginDialog> dialog = new NfcQrLoginDialog(m_container, std::move(options), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    std::optional<QString> code;
    if (dialog) {
        code = dialog->code();
        dialog->deleteLater();
    }
    if (!self)
        co_return;
    if (code && !code->trimmed().isEmpty()) {
        auto submit = _submitBadgeLogin(*code);
        co_await std::move(submit);
    }
    if (self)
        self->focusAfterFrame();
}

QCoro::Task<> LoginPage::_showRecoveryDialog()
{
    const PasswordRecoveryDialog recovery = m_container.read(passwordRecoveryDialogProvider);
    if (!recovery)
        co_return;
    auto shown = recovery(this);
    co_await std::move(shown);
}

bool LoginPage::_onKeyEvent(QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    if (event->key() == Qt::Key_Escape) {
        if (!m_pin.isEmpty()) {
            m_pin.clear();
            setError(std::nullopt);
            refresh();
        } else if (m_selected) {
            _switchUser();
        } else {
            runDetached(QStringLiteral("login/escape"), WindowService::handleEscape());
        }
        return true;
    }
    switch (mode()) {
    case LoginMode::noUser: {
        const qint64 now = Clock::current().elapsedMs();
        if (isEnter(event)) {
            // A buffer whose last character is older than the clearing delay is already gone.
            if (m_lastScanKeyMs && now - *m_lastScanKeyMs > kScanClearMs)
                m_scanBuffer.clear();
            const QString code = m_scanBuffer.trimmed();
            m_scanBuffer.clear();
            m_lastScanKeyMs.reset();
            m_scanTimer->stop();
            if (code.size() >= 4) {
                runDetached(QStringLiteral("login/badge"), _submitBadgeLogin(code));
                return true;
            }
            return false;
        }
        const QString text = event->text();
        if (text.size() == 1 && text.at(0).unicode() >= 32) {
            if (!m_lastScanKeyMs || now - *m_lastScanKeyMs > kScanGapMs)
                m_scanBuffer.clear();
            m_scanBuffer += text;
            m_lastScanKeyMs = now;
            m_scanTimer->start();
            return true;
        }
        return false;
    }
    case LoginMode::pin: {
        if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
            _backspacePin();
            return true;
        }
        if (isEnter(event)) {
            if (m_pin.size() >= kMinPin)
                runDetached(QStringLiteral("login/pin"), _submitPin());
            return true;
        }
        const QString text = event->text();
        if (text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')) {
            _appendPinDigit(text);
            return true;
        }
        return false;
    }
    case LoginMode::password:
    case LoginMode::noPassword: break;
    }
    return false;
}

} // namespace varnek::login
