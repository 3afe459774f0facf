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
#include "core/l10n/isolated_text.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "core/services/window_service.h"
#include "core/theme/sign_in_roles.h"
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
#include "shared/widgets/pin_entry/pin_entry_state.h"
#include "shared/widgets/pin_entry/pin_entry_view.h"

namespace varnek::login {

namespace {

constexpr qint64 kScanGapMs = 800;
constexpr int kScanClearMs = 900;
constexpr int kAutoSubmitMs = 120;
constexpr int kShakeMs = 360;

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
    setSignInRole(b, SignInRole::link);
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
    PinForm(PinEntryView* entry, QWidget* actions, QWidget* parent)
        : QWidget(parent), m_entry(entry), m_actions(actions)
    {
        entry->setParent(this);
        actions->setParent(this);
        // The pad never shrinks its keys below a finger's size: the page makes room instead.
        setMinimumHeight(int(50 + 44 + 16 + 12 + PinKeypad::kMinLoginPadHeight));
    }

    double gapAfterDots() const { return window()->height() < 720 ? 10 : 16; }
    double gapAfterPad() const { return window()->height() < 720 ? 8 : 12; }

    void place()
    {
        const double body = height();
        const double padBox = std::clamp(body - gapAfterDots() - gapAfterPad() - 50 - 44, 0.0,
                                         460.0);
        m_entry->place(QSizeF(width(), padBox), gapAfterDots());
        m_entry->move(0, 0);
        const double y = m_entry->height() + gapAfterPad();
        const QSize row = m_actions->sizeHint();
        m_actions->setGeometry((width() - row.width()) / 2, int(y), row.width(), row.height());
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    PinEntryView* m_entry;
    QWidget* m_actions;
};

} // namespace

// ---- Page ----

LoginPage::LoginPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_scanTimer(new QTimer(this))
{
    PinEntryOptions entry;
    entry.autoSubmitDelay = std::chrono::milliseconds(kAutoSubmitMs);
    entry.joltDuration = std::chrono::milliseconds(kShakeMs);
    entry.checkPin = [this](QString pin) -> QCoro::Task<PinVerdict> {
        const std::shared_ptr<AuthNotifier> auth = m_container.notifier(authProvider);
        PinRefusal refusal{m_pinEntry->dots()->_errorText(), PinJolt::yes,
                           PinDigitsAfterRefusal::clear};
        return pinVerdictOf(auth->loginWithPin(m_selected ? m_selected->id : 0, std::move(pin)),
                            std::move(refusal));
    };
    entry.checkBadge = [this](QString code) -> QCoro::Task<PinVerdict> {
        const std::shared_ptr<AuthNotifier> auth = m_container.notifier(authProvider);
        PinRefusal refusal{currentLocalizations().authLoginUnknownBadge(), PinJolt::yes,
                           PinDigitsAfterRefusal::keep};
        return pinVerdictOf(auth->loginWithBadge(code.trimmed()), std::move(refusal));
    };
    m_entry = new PinEntryState(std::move(entry), this);
    connect(m_entry, &PinEntryState::changed, this, [this] { refresh(); });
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
    return lookupAppLocalizations(catalogue).invalidCredentials();
}

const QString& LoginPage::pin() const { return m_entry->state().digits; }
bool LoginPage::isBusy() const { return m_entry->state().busy; }
const std::optional<QString>& LoginPage::error() const { return m_entry->state().error; }
bool LoginPage::isShaking() const { return m_entry->state().shaking; }
PinDots* LoginPage::pinDots() const { return m_pinEntry->dots(); }
PinKeypad* LoginPage::numpad() const { return m_pinEntry->keypad(); }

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
        return currentLocalizations().authLoginWelcomeBack();
    const QString display = m_selected->displayName.value_or(QString());
    // The name keeps its own direction inside the greeting.
    return currentLocalizations().authLoginGreeting(
        isolatedText(display.isEmpty() ? m_selected->username : display));
}

QString LoginPage::subtitleText() const
{
    if (!m_selected)
        return currentLocalizations().authLoginSelectAccount();
    return currentLocalizations().authLoginEnterAccessCode();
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
    m_title = label(QString(), 28, QFont::Black, onBrand(panel, OnBrand::text), panel);
    m_subtitle = label(QString(), 15, QFont::Medium, onBrand(panel, OnBrand::subtitle), panel);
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
    setSignInRole(pill, SignInRole::hintPill);
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(18, 0, 18, 0);
    auto* touch = new QLabel(pill);
    touch->setPixmap(materialIcon(u"touch_app", onBrand(panel, OnBrand::body)).pixmap(20, 20));
    pillRow->addWidget(touch);
    pillRow->addWidget(label(currentLocalizations().authLoginTapAccount(), 14, QFont::Medium,
                             onBrand(panel, OnBrand::body), pill));
    hintColumn->addWidget(pill, 0, Qt::AlignHCenter | Qt::AlignTop);
    hintColumn->addStretch(1);
    m_forms->addWidget(hintPage);

    // PIN mode. The keys draw their marks in their own colour: the icons are only shapes.
    const QColor mark = onBrand(panel, OnBrand::text);
    m_pinEntry = new PinEntryView(*m_entry, PinEntryLook::loginCard,
                                  {materialIcon(u"check", mark), materialIcon(u"backspace", mark)});
    auto* pinActions = new QWidget;
    auto* pinRow = new QHBoxLayout(pinActions);
    pinRow->setContentsMargins(0, 0, 0, 0);
    pinRow->setSpacing(4);
    QToolButton* pinSwitch = textButton(currentLocalizations().authLoginSwitchUser(), pinActions);
    connect(pinSwitch, &QToolButton::clicked, this, [this] { _switchUser(); });
    QToolButton* forgotPin = textButton(currentLocalizations().authLoginForgotPin(), pinActions);
    connect(forgotPin, &QToolButton::clicked, this,
            [this] { runDetached(QStringLiteral("login/recovery"), _showRecoveryDialog()); });
    pinRow->addWidget(pinSwitch);
    pinRow->addWidget(label(QStringLiteral("•"), 13, QFont::Bold,
                            onBrand(panel, OnBrand::separator), pinActions));
    pinRow->addWidget(forgotPin);
    m_pinForm = new PinForm(m_pinEntry, pinActions, nullptr);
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
    setSignInRole(m_passwordBox, SignInRole::passwordBox);
    auto* fieldRow = new QHBoxLayout(m_passwordBox);
    fieldRow->setContentsMargins(14, 4, 8, 4);
    auto* keyIcon = new QLabel(m_passwordBox);
    keyIcon->setPixmap(materialIcon(u"key", onBrand(panel, OnBrand::subtitle)).pixmap(20, 20));
    fieldRow->addWidget(keyIcon);
    m_password = new QLineEdit(m_passwordBox);
    m_password->setObjectName(QStringLiteral("loginPasswordField"));
    // Named before the echo mode, which takes its mask character from the role's rule.
    setSignInRole(m_password, SignInRole::field);
    m_password->setPlaceholderText(QStringLiteral("••••••••"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMinimumHeight(40);
    fieldRow->addWidget(m_password, 1);
    auto* eye = new QToolButton(m_passwordBox);
    eye->setObjectName(QStringLiteral("loginPasswordEye"));
    eye->setAutoRaise(true);
    eye->setFocusPolicy(Qt::NoFocus);
    eye->setCursor(Qt::PointingHandCursor);
    eye->setIconSize(QSize(20, 20));
    setSignInRole(eye, SignInRole::bare);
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
    setSignInRole(m_noPasswordHint, SignInRole::hint);
    auto* hintRow = new QHBoxLayout(m_noPasswordHint);
    hintRow->setContentsMargins(14, 12, 14, 12);
    auto* lockIcon = new QLabel(m_noPasswordHint);
    lockIcon->setPixmap(
        materialIcon(u"lock_open", onBrand(panel, OnBrand::secondary)).pixmap(20, 20));
    hintRow->addWidget(lockIcon, 0, Qt::AlignTop);
    QLabel* hintText = label(currentLocalizations().authLoginNoPassword(), 13, QFont::Medium,
                             onBrand(panel, OnBrand::body), m_noPasswordHint);
    hintText->setWordWrap(true);
    hintText->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    hintRow->addWidget(hintText, 1);
    passwordColumn->addWidget(m_noPasswordHint);

    m_passwordError = label(QString(), 12, QFont::Bold, vk(panel).signIn.refusal,
                            passwordColumnBox);
    m_passwordError->setObjectName(QStringLiteral("loginPasswordError"));
    m_passwordError->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_passwordError->setContentsMargins(6, 6, 6, 0);
    passwordColumn->addWidget(m_passwordError);
    passwordColumn->addSpacing(14);

    m_signIn = new GradientButton(currentLocalizations().authLoginSignIn(), passwordColumnBox);
    m_signIn->setObjectName(QStringLiteral("loginSignIn"));
    m_signIn->setExpand(true);
    m_signIn->setButtonHeight(50);
    m_signIn->setIcon(materialIcon(u"arrow_forward", onBrand(panel, OnBrand::text)));
    m_signIn->setOnPressed(
        [this] { runDetached(QStringLiteral("login/password"), _submitPassword()); });
    passwordColumn->addWidget(m_signIn);
    passwordColumn->addSpacing(12);

    auto* passwordActions = new QWidget(passwordColumnBox);
    auto* passwordRow = new QHBoxLayout(passwordActions);
    passwordRow->setContentsMargins(0, 0, 0, 0);
    passwordRow->setSpacing(4);
    passwordRow->addStretch(1);
    QToolButton* passwordSwitch = textButton(currentLocalizations().authLoginSwitchUser(),
                                             passwordActions);
    connect(passwordSwitch, &QToolButton::clicked, this, [this] { _switchUser(); });
    m_forgotSeparator = label(QStringLiteral("•"), 13, QFont::Bold,
                              onBrand(panel, OnBrand::separator), passwordActions);
    m_forgotPassword = textButton(currentLocalizations().authLoginForgotPassword(),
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
        pal.setColor(QPalette::Window, onBrand(divider, OnBrand::divider));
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
        m_eye->setIcon(materialIcon(m_passwordHidden ? u"visibility" : u"visibility_off",
                                    onBrand(this, OnBrand::icon)));
        const std::optional<QString>& refusal = error();
        const bool showError = refusal.has_value() && withField;
        setSignInRole(m_passwordBox,
                      showError ? SignInRole::passwordBoxRefused : SignInRole::passwordBox);
        m_passwordError->setText(showError ? *refusal : QString());
        m_passwordError->setVisible(showError);
        m_signIn->setLoading(isBusy());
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

void LoginPage::togglePasswordVisibility()
{
    m_passwordHidden = !m_passwordHidden;
    refresh();
}

void LoginPage::_selectUser(const User& user)
{
    m_selected = user;
    m_password->clear();
    m_entry->clear();
    refresh();
    focusAfterFrame();
}

void LoginPage::_switchUser()
{
    m_selected.reset();
    m_password->clear();
    m_entry->clear();
    refresh();
    m_keyboardFocus->setFocus();
}

void LoginPage::_appendPinDigit(const QString& digit)
{
    if (!m_selected || digit.size() != 1 || !digit.at(0).isDigit())
        return;
    m_entry->appendDigit(digit.at(0).digitValue());
}

void LoginPage::_backspacePin() { m_entry->backspace(); }

QCoro::Task<> LoginPage::_submitPin()
{
    if (!m_selected)
        co_return;
    // On success busy stays on: the route table takes the page away.
    QCoro::Task<bool> attempt = m_entry->submit();
    co_await std::move(attempt);
}

QCoro::Task<> LoginPage::_submitPassword()
{
    if (isBusy() || !m_selected)
        co_return;
    const QString typed = m_password->text();
    if (typed.isEmpty() && !m_selected->passwordHash.trimmed().isEmpty())
        co_return;
    QPointer<LoginPage> self(this);
    const std::shared_ptr<AuthNotifier> auth = m_container.notifier(authProvider);
    const QString username = m_selected->username;
    QCoro::Task<bool> attempt = m_entry->check([auth, username, typed] {
        return pinVerdictOf(auth->login(username, typed),
                            PinRefusal{invalidCredentialsText(currentLanguageCode()), PinJolt::no,
                                       PinDigitsAfterRefusal::keep});
    });
    const bool ok = co_await std::move(attempt);
    if (!self || ok)
        co_return;
    m_password->clear();
}

QCoro::Task<> LoginPage::_submitBadgeLogin(QString code)
{
    QCoro::Task<bool> attempt = m_entry->submitBadge(std::move(code));
    co_await std::move(attempt);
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
        if (!pin().isEmpty()) {
            m_entry->clear();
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
    case LoginMode::pin: return m_pinEntry->handleKey(event);
    case LoginMode::password:
    case LoginMode::noPassword: break;
    }
    return false;
}

} // namespace varnek::login
