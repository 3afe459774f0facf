#include "features/auth/lock_overlay.h"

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

#include <qcoro/qcorotimer.h>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/l10n/isolated_text.h"
#include "core/providers/auth_provider.h"
#include "core/theme/sign_in_roles.h"
#include "core/theme/vk_theme_tokens.h"
#include "core/ui/material_icon.h"
#include "features/auth/lock_screen_state.h"
#include "features/auth/ui/nfc_qr_login_dialog.h"
#include "platform/detached_task.h"
#include "shared/widgets/gradient_button.h"
#include "shared/widgets/pin_entry/pin_entry_state.h"
#include "shared/widgets/pin_entry/pin_entry_view.h"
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

QColor onBrand(const QWidget* widget, OnBrand use) { return vk(widget).signIn.onBrandAt(use); }

void setTextSize(QLabel* label, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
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
        p.setBrush(onBrand(this, OnBrand::lockFill));
        p.drawEllipse(rect());
        const double icon = width() * 0.46;
        paintMaterialIcon(p, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon),
                          u"lock", onBrand(this, OnBrand::text));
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
        m_icon->setPixmap(materialIcon(u"nfc", onBrand(this, OnBrand::control)).pixmap(18, 18));
        m_text = new QLabel(this);
        setOnBrandInk(m_text, OnBrand::control);
        setTextSize(m_text, 12);
        row->addWidget(m_icon, 0);
        row->addWidget(m_text, 1);
    }
    void setText(const QString& text) { m_text->setText(text); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(onBrand(this, OnBrand::pillBorder), 1));
        p.setBrush(onBrand(this, OnBrand::keyFill));
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }

private:
    QLabel* m_icon;
    QLabel* m_text;
};

QWidget* inputPage(QWidget* parent = nullptr)
{
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    return page;
}

} // namespace

LockOverlay::LockOverlay(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(&container),
      m_state(new LockScreenState(LockScreenServices::of(container), this))
{
    setObjectName(QStringLiteral("lockOverlay"));
    setAttribute(Qt::WA_NoMousePropagation);
    // The key handler: PIN and no-secret modes read keys (and scanner bursts) here.
    setFocusPolicy(Qt::StrongFocus);

    buildColumn();
    buildHeader();
    m_inputs = new QWidget(m_column);
    auto* inputsLayout = new QVBoxLayout(m_inputs);
    inputsLayout->setContentsMargins(0, 0, 0, 0);
    // One input at a time; the hidden ones take no room, so each keeps its own height.
    m_inputPages[0] = buildPasswordInput();
    m_inputPages[1] = buildPinInput();
    m_inputPages[2] = buildPlainInput();
    for (QWidget* page : m_inputPages)
        inputsLayout->addWidget(page);
    m_columnLayout->addWidget(m_inputs);
    buildError();
    buildButtons();
    m_columnLayout->addStretch(1);

    connect(m_state, &LockScreenState::changed, this, [this] { follow(); });
    connect(&m_state->entry(), &PinEntryState::changed, this, [this] { refresh(); });
    connect(m_state, &LockScreenState::passwordRefused, this, [this] {
        m_passwordField->clear();
        m_passwordField->setFocus();
    });

    retranslate();
    refresh();
    runDetached(QStringLiteral("LockOverlay/load"), m_state->load());
}

LockOverlay::~LockOverlay() = default;

void LockOverlay::buildColumn()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    // See-through all the way down, the scroll bars included.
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
}

void LockOverlay::buildHeader()
{
    m_lockIcon = new LockIconBadge(m_column);
    m_columnLayout->addWidget(m_lockIcon, 0, Qt::AlignHCenter);
    m_title = new QLabel(m_column);
    m_title->setAlignment(Qt::AlignCenter);
    m_columnLayout->addWidget(m_title);
    m_username = new QLabel(m_column);
    m_username->setAlignment(Qt::AlignCenter);
    setOnBrandInk(m_username, OnBrand::secondary);
    setTextSize(m_username, 15);
    m_columnLayout->addWidget(m_username);
    m_hint = new HintPill(m_column);
    m_columnLayout->addWidget(m_hint, 0, Qt::AlignHCenter);
}

QWidget* LockOverlay::buildPasswordInput()
{
    QWidget* page = inputPage();
    auto* fieldRow = new QWidget(page);
    fieldRow->setObjectName(QStringLiteral("lockPasswordBox"));
    // A plain widget draws the sheet's fill only when asked to.
    fieldRow->setAttribute(Qt::WA_StyledBackground);
    setSignInRole(fieldRow, SignInRole::lockField);
    auto* fieldLayout = new QHBoxLayout(fieldRow);
    fieldLayout->setContentsMargins(12, 2, 6, 2);
    m_passwordField = new QLineEdit(fieldRow);
    m_passwordField->setObjectName(QStringLiteral("lockPasswordField"));
    // Named before the echo mode, which takes its mask character from the role's rule.
    setSignInRole(m_passwordField, SignInRole::field);
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setMinimumHeight(44);
    m_eye = new QToolButton(fieldRow);
    m_eye->setAutoRaise(true);
    m_eye->setIconSize(QSize(22, 22));
    m_eye->setFocusPolicy(Qt::NoFocus);
    setSignInRole(m_eye, SignInRole::bare);
    m_eye->setIcon(materialIcon(u"visibility", onBrand(this, OnBrand::body)));
    connect(m_eye, &QToolButton::clicked, this, [this] {
        const bool obscured = m_passwordField->echoMode() == QLineEdit::Password;
        m_passwordField->setEchoMode(obscured ? QLineEdit::Normal : QLineEdit::Password);
        m_eye->setIcon(materialIcon(obscured ? u"visibility_off" : u"visibility",
                                    onBrand(this, OnBrand::body)));
    });
    fieldLayout->addWidget(m_passwordField, 1);
    fieldLayout->addWidget(m_eye, 0);
    connect(m_passwordField, &QLineEdit::returnPressed, this, [this] { submitPassword(); });
    m_passwordUnlock = new GradientButton(QString(), page);
    m_passwordUnlock->setExpand(true);
    m_passwordUnlock->setButtonHeight(48);
    m_passwordUnlock->setOnPressed([this] { submitPassword(); });
    page->layout()->addWidget(fieldRow);
    page->layout()->addWidget(m_passwordUnlock);
    return page;
}

QWidget* LockOverlay::buildPinInput()
{
    QWidget* page = inputPage();
    const QColor mark = onBrand(this, OnBrand::text);
    m_pinEntry = new PinEntryView(m_state->entry(), PinEntryLook::lockScreen,
                                  {materialIcon(u"check", mark), materialIcon(u"backspace", mark)},
                                  page);
    page->layout()->addWidget(m_pinEntry);
    return page;
}

QWidget* LockOverlay::buildPlainInput()
{
    QWidget* page = inputPage();
    m_noPasswordText = new QLabel(page);
    m_noPasswordText->setAlignment(Qt::AlignCenter);
    m_noPasswordText->setWordWrap(true);
    setOnBrandInk(m_noPasswordText, OnBrand::body);
    setTextSize(m_noPasswordText, 14);
    m_plainUnlock = new GradientButton(QString(), page);
    m_plainUnlock->setExpand(true);
    m_plainUnlock->setButtonHeight(48);
    m_plainUnlock->setOnPressed([this] { m_state->unlockWithoutSecret(); });
    page->layout()->addWidget(m_noPasswordText);
    page->layout()->addWidget(m_plainUnlock);
    return page;
}

void LockOverlay::buildError()
{
    m_errorLabel = new QLabel(m_column);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    QPalette refusal = m_errorLabel->palette();
    refusal.setColor(QPalette::WindowText, vk(this).signIn.lockRefusal);
    m_errorLabel->setPalette(refusal);
    setTextSize(m_errorLabel, 13, QFont::DemiBold);
    m_columnLayout->addWidget(m_errorLabel);
}

void LockOverlay::buildButtons()
{
    m_buttonRow = new QWidget(m_column);
    auto* buttons = new QBoxLayout(QBoxLayout::LeftToRight, m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    m_badgeButton = new QPushButton(m_buttonRow);
    m_badgeButton->setIcon(materialIcon(u"nfc", onBrand(this, OnBrand::text)));
    m_switchButton = new QPushButton(m_buttonRow);
    for (QPushButton* b : {m_badgeButton, m_switchButton}) {
        setSignInRole(b, SignInRole::lockOutlined);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b, 1);
    }
    connect(m_badgeButton, &QPushButton::clicked, this, [this] { openBadgeDialog(); });
    connect(m_switchButton, &QPushButton::clicked, this, [this] { switchUser(); });
    m_columnLayout->addWidget(m_buttonRow);
    m_logoutButton = new QPushButton(m_column);
    setSignInRole(m_logoutButton, SignInRole::lockLink);
    m_logoutButton->setFocusPolicy(Qt::NoFocus);
    m_logoutButton->setCursor(Qt::PointingHandCursor);
    connect(m_logoutButton, &QPushButton::clicked, this, [this] { confirmLogout(); });
    m_columnLayout->addWidget(m_logoutButton, 0, Qt::AlignHCenter);
}

void LockOverlay::dismiss()
{
    m_state->dismiss();
    closeBadgeLayer();
    hide();
    deleteLater();
}

bool LockOverlay::compact() const { return width() < kCompactBelowWidth; }

LockUnlockMode LockOverlay::mode() const { return m_state->state().mode; }
const QString& LockOverlay::pin() const { return m_state->entry().state().digits; }
bool LockOverlay::busy() const { return m_state->entry().state().busy; }
bool LockOverlay::shaking() const { return m_state->entry().state().shaking; }
std::optional<QString> LockOverlay::error() const { return m_state->entry().state().error; }
const QString& LockOverlay::scanBuffer() const { return m_state->state().scanBuffer; }
bool LockOverlay::fastTyping() const { return m_state->state().fastTyping; }
bool LockOverlay::badgeDialogShown() const { return m_state->state().badgeDialogShown; }

QCoro::Task<> LockOverlay::loaded()
{
    QPointer<LockOverlay> self(this);
    while (self && !self->m_state->state().userLoaded) {
        QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await std::move(pause);
    }
}

void LockOverlay::follow()
{
    // The mode's input takes the focus when it is first shown.
    const LockUnlockMode now = m_state->state().mode;
    const bool changedMode = now != m_shownMode;
    m_shownMode = now;
    refresh();
    if (changedMode)
        focusInput();
}

void LockOverlay::focusInput()
{
    if (m_state->state().badgeDialogShown)
        return;
    if (m_state->state().mode == LockUnlockMode::password)
        m_passwordField->setFocus();
    else
        setFocus();
}

void LockOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    focusInput();
}

void LockOverlay::retranslate()
{
    const bool small = compact();
    QFont titleFont = font();
    titleFont.setPixelSize(small ? 20 : 26);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    setOnBrandInk(m_title, OnBrand::text);
    m_title->setText(currentLocalizations().authLockTitle());
    static_cast<HintPill*>(m_hint)->setText(currentLocalizations().authLockBadgeHint());
    m_passwordField->setPlaceholderText(currentLocalizations().authLockPassword());
    const QString unlock = currentLocalizations().authLockUnlock();
    m_passwordUnlock->setLabel(unlock);
    m_plainUnlock->setLabel(unlock);
    m_noPasswordText->setText(currentLocalizations().authLockNoPassword());
    m_badgeButton->setText(currentLocalizations().authLockBadge());
    m_switchButton->setText(currentLocalizations().authLockSwitchUser());
    m_logoutButton->setText(currentLocalizations().authLockLogout());

    static_cast<LockIconBadge*>(m_lockIcon)->setCompact(small);
    m_columnLayout->setSpacing(small ? 10 : 16);
    m_column->setMaximumWidth(small ? kCompactMaxWidth : kMaxWidth);
    // Side by side when there is room, one above the other on a narrow screen.
    static_cast<QBoxLayout*>(m_buttonRow->layout())
        ->setDirection(small ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void LockOverlay::refresh()
{
    const LockUnlockMode shown = m_state->state().mode;
    const bool isBusy = busy();
    m_username->setText(isolatedText(m_container->read(authProvider).username.value_or(QString())));
    m_inputPages[0]->setVisible(shown == LockUnlockMode::password);
    m_inputPages[1]->setVisible(shown == LockUnlockMode::pin);
    m_inputPages[2]->setVisible(shown == LockUnlockMode::noCredential);
    m_passwordField->setEnabled(!isBusy);
    m_passwordUnlock->setLoading(isBusy);
    const std::optional<QString> refusal = error();
    m_errorLabel->setVisible(refusal.has_value());
    m_errorLabel->setText(refusal.value_or(QString()));
    m_badgeButton->setEnabled(!isBusy);
    m_switchButton->setEnabled(!isBusy);
    m_logoutButton->setEnabled(!isBusy);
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
    p.fillRect(rect(), vk(this).signIn.lockBackdrop);
}

void LockOverlay::enterDigit(int digit) { m_state->enterDigit(digit); }
void LockOverlay::backspace() { m_state->backspace(); }
void LockOverlay::submitPin() { m_state->submitPin(); }
void LockOverlay::submitPassword() { m_state->submitPassword(m_passwordField->text()); }
void LockOverlay::submitBadge(const QString& code) { m_state->submitBadge(code); }
void LockOverlay::switchUser() { m_state->switchUser(); }

void LockOverlay::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const LockKey kind = (key == Qt::Key_Return || key == Qt::Key_Enter)       ? LockKey::enter
                         : (key == Qt::Key_Backspace || key == Qt::Key_Delete) ? LockKey::erase
                                                                               : LockKey::character;
    if (m_state->keyPressed(kind, event->text()))
        event->accept();
    else
        event->ignore();
}

void LockOverlay::openBadgeDialog()
{
    const LockBadgeDialogHook show = m_container->read(lockBadgeDialogProvider);
    if (!show || !m_state->openBadgeDialog())
        return;
    auto* layer = new QWidget(this);
    layer->setObjectName(QStringLiteral("lockBadgeLayer"));
    layer->setAttribute(Qt::WA_StyledBackground);
    setSignInRole(layer, SignInRole::lockScrim);
    layer->setGeometry(rect());
    m_badgeLayer = layer;
    QPointer<LockOverlay> self(this);
    auto onCode = [self](QString code) {
        if (!self || self->m_state->dismissed())
            return;
        self->closeBadgeLayer();
        self->m_state->badgeDialogCode(std::move(code));
    };
    auto onClose = [self] {
        if (!self || self->m_state->dismissed())
            return;
        self->closeBadgeLayer();
        self->m_state->closeBadgeDialog();
        if (self->m_state->state().mode != LockUnlockMode::password)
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

void LockOverlay::closeBadgeLayer()
{
    if (m_badgeLayer) {
        m_badgeLayer->hide();
        m_badgeLayer->deleteLater();
    }
}

void LockOverlay::confirmLogout()
{
    runDetached(QStringLiteral("LockOverlay/logout"), logoutAfterConfirm());
}

QCoro::Task<> LockOverlay::logoutAfterConfirm()
{
    if (!m_state->canLogout())
        co_return;
    QPointer<LockOverlay> self(this);
    QCoro::Task<bool> ask = VkConfirmDialog::show(
        this, currentLocalizations().authLockLogoutQuestion(),
        currentLocalizations().authLockLogoutConfirm(),
        currentLocalizations().authLockLogoutAction(), currentLocalizations().authLockCancel());
    const bool yes = co_await std::move(ask);
    if (yes && self)
        self->m_state->logout();
}

} // namespace varnek
