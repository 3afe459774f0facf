#include "features/auth/ui/forgot_password_dialog.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>

#include "core/diagnostics/error_log.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "core/security/master_reset_service.h"
#include "core/theme/sign_in_roles.h"
#include "core/theme/token_roles.h"
#include "core/theme/vk_theme_tokens.h"
#include "core/ui/material_icon.h"
#include "core/ui/toast.h"
#include "features/auth/data/admin_password_recovery.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "platform/provider_container.h"
#include "platform/url_opener.h"
#include "shared/widgets/gradient_button.h"

namespace varnek {
namespace {

constexpr int kMaxWidth = 420;
const QString kUnknownDevice = QStringLiteral("UNKNOWN");
constexpr std::chrono::milliseconds kSnackShort{2000};
constexpr std::chrono::milliseconds kSnackLong{4000};

void snack(QWidget* context, const QString& message, QRgb colour,
           std::chrono::milliseconds duration)
{
    Toast::withAction(context, QString(), QIcon(), QColor::fromRgba(colour), message, {}, duration);
}

QFont monospace(int pixels, double letterSpacing = 0)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixels);
    if (letterSpacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QLabel* glyphLabel(QStringView glyph, const QColor& colour, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(materialIcon(glyph, colour).pixmap(size, size));
    return label;
}

// A label in the theme's `ink`, `pixels` high.
QLabel* inkLabel(const QString& text, InkRole ink, int pixels, QFont::Weight weight,
                 QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    setInkRole(label, ink);
    return label;
}

QLabel* titleLabel(const QString& text, QWidget* parent)
{
    return inkLabel(text, InkRole::ink, 18, QFont::Bold, parent);
}

QLabel* bodyLabel(const QString& text, QWidget* parent)
{
    QLabel* label = inkLabel(text, InkRole::ink2, 14, QFont::Normal, parent);
    label->setWordWrap(true);
    return label;
}

QLabel* errorLabel(QWidget* parent)
{
    QLabel* label = inkLabel(QString(), InkRole::danger, 13, QFont::Normal, parent);
    label->setWordWrap(true);
    label->setVisible(false);
    return label;
}

QPushButton* textButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QStringLiteral("text"));
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The icon and the title at the head of a dialog or of one of its phases.
void addTitleRow(QVBoxLayout* column, QStringView glyph, const QColor& colour, int iconSize,
                 const QString& title, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(glyphLabel(glyph, colour, iconSize, parent));
    row->addWidget(titleLabel(title, parent), 1);
    column->addLayout(row);
}

// One phase of the reset-code dialog: a page of the stack with its own column.
QVBoxLayout* addPhase(QStackedWidget* phases, QWidget*& page)
{
    page = new QWidget(phases);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    phases->addWidget(page);
    return column;
}

QString cancelText() { return currentLocalizations().authForgotPasswordCancel(); }

void paintDialogSurface(QWidget* widget)
{
    QPainter painter(widget);
    const VkThemeTokens tokens = vk(widget);
    painter.fillRect(widget->rect(), tokens.surface);
    painter.setPen(QPen(tokens.border, 1));
    painter.drawRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace

// ---- SupportRow ----

SupportRow::SupportRow(SupportChannel channel, QString value, QString deviceId, QWidget* parent)
    : QWidget(parent), m_channel(channel), m_value(std::move(value)),
      m_deviceId(std::move(deviceId))
{
    m_label = channel == SupportChannel::whatsApp
                  ? QStringLiteral("WhatsApp")
                  : currentLocalizations().authForgotPasswordEmail();
    setObjectName(channel == SupportChannel::whatsApp ? QStringLiteral("supportRowWhatsApp")
                                                      : QStringLiteral("supportRowEmail"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
}

void SupportRow::setDeviceId(const QString& deviceId) { m_deviceId = deviceId; }

void SupportRow::activate()
{
    const QUrl link = m_channel == SupportChannel::whatsApp
                          ? supportWhatsAppLink(m_value, m_deviceId)
                          : supportMailLink(m_value, m_deviceId);
    bool opened = false;
    try {
        opened = link.isValid() && UrlOpener::current().open(link);
    } catch (...) {
        opened = false;
    }
    if (opened)
        return;
    QGuiApplication::clipboard()->setText(m_value);
    snack(this, currentLocalizations().authForgotPasswordCopied(m_value), Toast::kInfoColor, kSnackShort);
}

void SupportRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
}

void SupportRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VkThemeTokens tokens = vk(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect box = rect().adjusted(0, 2, 0, -2);
    painter.setPen(QPen(tokens.border, 1));
    painter.setBrush(tokens.surface2);
    painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    const int iconSize = 20;
    const QRect inner = box.adjusted(12, 0, -12, 0);
    const QRect icon = QStyle::visualRect(
        layoutDirection(), inner,
        QRect(inner.left(), inner.center().y() - iconSize / 2, iconSize, iconSize));
    const QStringView glyph = m_channel == SupportChannel::whatsApp ? u"chat" : u"mail";
    materialIcon(glyph, tokens.brand).paint(&painter, icon);
    const QRect chevron = QStyle::visualRect(
        layoutDirection(), inner, QRect(inner.right() - 15, inner.center().y() - 8, 16, 16));
    materialIcon(u"chevron_right", tokens.ink3, rtl ? Qt::RightToLeft : Qt::LeftToRight)
        .paint(&painter, chevron);

    QRect text = inner.adjusted(iconSize + 10, 0, -(16 + 8), 0);
    text = QStyle::visualRect(layoutDirection(), inner, text);
    QFont labelFont = font();
    labelFont.setPixelSize(14);
    labelFont.setWeight(QFont::DemiBold);
    const QString label = m_label + QLatin1Char(':');
    const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(label) + 8;
    const Qt::Alignment start = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    painter.setFont(labelFont);
    painter.setPen(tokens.ink);
    painter.drawText(text, start, label);
    QFont valueFont = monospace(13);
    valueFont.setUnderline(true);
    painter.setFont(valueFont);
    painter.setPen(tokens.brand);
    const QRect valueBox = rtl ? text.adjusted(0, 0, -labelWidth, 0)
                               : text.adjusted(labelWidth, 0, 0, 0);
    // An address or number reads left to right even inside an Arabic row.
    const QString value = QFontMetrics(valueFont).elidedText(m_value, Qt::ElideRight,
                                                             valueBox.width());
    painter.drawText(valueBox, start, QChar(0x2066) + value + QChar(0x2069));
}

// ---- ResetCodeDialog ----

ResetCodeDialog::ResetCodeDialog(QString deviceId, QString installationId, Services services,
                                 QWidget* parent)
    : QDialog(parent), m_deviceId(std::move(deviceId)), m_installationId(std::move(installationId)),
      m_services(std::move(services))
{
    setModal(true);
    setObjectName(QStringLiteral("resetCodeDialog"));
    setLayoutDirection(currentLanguageCode() == QLatin1String("ar") ? Qt::RightToLeft
                                                                    : Qt::LeftToRight);
    setMaximumWidth(kMaxWidth);
    setMinimumWidth(360);
    const VkThemeTokens tokens = vk(parent ? parent : this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 22, 24, 18);
    m_phases = new QStackedWidget(this);
    outer->addWidget(m_phases);

    // Code phase.
    QWidget* codePage = nullptr;
    QVBoxLayout* code = addPhase(m_phases, codePage);
    addTitleRow(code, u"key", tokens.brand, 24,
                currentLocalizations().authForgotPasswordRecoveryCode(), codePage);
    code->addWidget(
        bodyLabel(currentLocalizations().authForgotPasswordRecoveryCodeHint(), codePage));
    m_code = new QLineEdit(codePage);
    m_code->setObjectName(QStringLiteral("resetCodeField"));
    m_code->setPlaceholderText(QStringLiteral("XXXX-XXXX-XXXX"));
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setFont(monospace(22, 4));
    m_code->setMinimumHeight(52);
    // The code is Latin capitals and digits whatever the UI language.
    m_code->setLayoutDirection(Qt::LeftToRight);
    m_code->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText
                                | Qt::ImhNoAutoUppercase);
    connect(m_code, &QLineEdit::returnPressed, this, &ResetCodeDialog::verify);
    code->addWidget(m_code);
    m_lockLine = errorLabel(codePage);
    m_lockLine->setObjectName(QStringLiteral("resetCodeLockLine"));
    code->addWidget(m_lockLine);
    m_codeError = errorLabel(codePage);
    code->addWidget(m_codeError);
    auto* codeActions = new QHBoxLayout;
    codeActions->addStretch(1);
    m_codeCancel = textButton(cancelText(), codePage);
    connect(m_codeCancel, &QPushButton::clicked, this, &ResetCodeDialog::reject);
    m_verify = new GradientButton(currentLocalizations().authForgotPasswordVerify(), codePage);
    m_verify->setObjectName(QStringLiteral("resetCodeVerify"));
    m_verify->setButtonHeight(42);
    codeActions->addWidget(m_codeCancel);
    codeActions->addWidget(m_verify);
    code->addLayout(codeActions);

    // Password phase.
    QWidget* passwordPage = nullptr;
    QVBoxLayout* pass = addPhase(m_phases, passwordPage);
    addTitleRow(pass, u"lock_open", tokens.success, 24,
                currentLocalizations().authForgotPasswordNewPasswordTitle(), passwordPage);
    pass->addWidget(
        bodyLabel(currentLocalizations().authForgotPasswordCodeAccepted(), passwordPage));
    m_password = new QLineEdit(passwordPage);
    m_password->setObjectName(QStringLiteral("resetNewPassword"));
    m_password->setPlaceholderText(currentLocalizations().authForgotPasswordNewPassword());
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMinimumHeight(44);
    QAction* eye = m_password->addAction(materialIcon(u"visibility", tokens.ink3),
                                         QLineEdit::TrailingPosition);
    connect(eye, &QAction::triggered, this, [this, eye, tokens] {
        toggleShowPasswords();
        eye->setIcon(
            materialIcon(m_showPasswords ? u"visibility_off" : u"visibility", tokens.ink3));
    });
    pass->addWidget(m_password);
    m_confirm = new QLineEdit(passwordPage);
    m_confirm->setObjectName(QStringLiteral("resetConfirmPassword"));
    m_confirm->setPlaceholderText(currentLocalizations().authForgotPasswordConfirm());
    m_confirm->setEchoMode(QLineEdit::Password);
    m_confirm->setMinimumHeight(44);
    connect(m_confirm, &QLineEdit::returnPressed, this, &ResetCodeDialog::save);
    pass->addWidget(m_confirm);
    m_passwordError = errorLabel(passwordPage);
    pass->addWidget(m_passwordError);
    auto* passActions = new QHBoxLayout;
    passActions->addStretch(1);
    m_passwordCancel = textButton(cancelText(), passwordPage);
    connect(m_passwordCancel, &QPushButton::clicked, this, &ResetCodeDialog::reject);
    m_save = new GradientButton(currentLocalizations().authForgotPasswordSave(), passwordPage);
    m_save->setObjectName(QStringLiteral("resetSave"));
    m_save->setButtonHeight(42);
    m_save->setOnPressed([this] { save(); });
    passActions->addWidget(m_passwordCancel);
    passActions->addWidget(m_save);
    pass->addLayout(passActions);

    refresh();
}

bool ResetCodeDialog::isLocked() const
{
    return m_lockedUntil && Clock::current().now() < *m_lockedUntil;
}

QString ResetCodeDialog::lockText() const
{
    if (!isLocked())
        return {};
    // Minutes rounded up: the full lock reads "5 min", its last seconds "1 min".
    const qint64 leftMs = Clock::current().now().msecsTo(*m_lockedUntil);
    return currentLocalizations().authForgotPasswordTooManyAttempts((leftMs + 59999) / 60000);
}

void ResetCodeDialog::refresh()
{
    const bool locked = isLocked();
    m_shownLocked = locked;
    m_phases->setCurrentIndex(m_verified ? 1 : 0);
    m_code->setEnabled(!locked && !m_busy);
    m_lockLine->setText(lockText());
    m_lockLine->setVisible(locked);
    QLabel* error = m_verified ? m_passwordError : m_codeError;
    (m_verified ? m_codeError : m_passwordError)->setVisible(false);
    error->setText(m_error);
    error->setVisible(!m_error.isEmpty());
    m_codeCancel->setEnabled(!m_busy);
    m_passwordCancel->setEnabled(!m_busy);
    m_verify->setLoading(m_busy && !m_verified);
    if (locked || m_busy)
        m_verify->setOnPressed(nullptr);
    else
        m_verify->setOnPressed([this] { verify(); });
    m_save->setLoading(m_busy && m_verified);
    m_password->setEnabled(!m_busy);
    m_confirm->setEnabled(!m_busy);
    const QLineEdit::EchoMode echo = m_showPasswords ? QLineEdit::Normal : QLineEdit::Password;
    m_password->setEchoMode(echo);
    m_confirm->setEchoMode(echo);
}

void ResetCodeDialog::paintEvent(QPaintEvent*)
{
    paintDialogSurface(this);
    // The lock has no timer of its own: a redraw after its time lifts it.
    if (m_shownLocked != isLocked()) {
        QPointer<ResetCodeDialog> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->refresh();
        });
    }
}

void ResetCodeDialog::toggleShowPasswords()
{
    m_showPasswords = !m_showPasswords;
    refresh();
}

void ResetCodeDialog::verify()
{
    refresh();
    if (m_verified || m_busy || isLocked())
        return;
    runDetached(QStringLiteral("login_page#_verifyCode"), _verifyCode());
}

QCoro::Task<> ResetCodeDialog::_verifyCode()
{
    m_busy = true;
    m_error.clear();
    refresh();
    QPointer<ResetCodeDialog> self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(kVerifyDelayMs));
    if (!self)
        co_return;
    const bool ok = MasterResetService::verifyCode(m_deviceId, m_installationId, m_code->text());
    m_busy = false;
    if (ok) {
        m_verified = true;
        m_error.clear();
        refresh();
        m_password->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    ++m_failedAttempts;
    if (m_failedAttempts >= kMaxFailures) {
        m_lockedUntil = Clock::current().now().addSecs(kLockSeconds);
        m_failedAttempts = 0;
    }
    m_error = currentLocalizations().authForgotPasswordInvalidCode();
    refresh();
}

void ResetCodeDialog::save()
{
    if (!m_verified || m_busy)
        return;
    const QString problem = AdminPasswordRecovery::newPasswordProblem(m_password->text(),
                                                                      m_confirm->text());
    if (!problem.isEmpty()) {
        m_error = problem;
        refresh();
        return;
    }
    runDetached(QStringLiteral("login_page#_applyNewPassword"), _applyNewPassword());
}

QCoro::Task<> ResetCodeDialog::_applyNewPassword()
{
    m_busy = true;
    m_error.clear();
    refresh();
    QPointer<ResetCodeDialog> self(this);
    QPointer<QWidget> window = parentWidget();
    const QString source = QStringLiteral("login_page#_applyNewPassword");
    QString failure;
    try {
        auto applying = AdminPasswordRecovery::applyNewPassword(m_services.db, m_password->text(),
                                                                m_services.pushUser);
        co_await std::move(applying);
    } catch (const std::exception& e) {
        logError(QStringLiteral("ui"), source, e);
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
        logError(QStringLiteral("ui"), source, failure);
    }
    if (!self)
        co_return;
    m_busy = false;
    if (!failure.isEmpty()) {
        m_error = failure;
        refresh();
        co_return;
    }
    accept();
    if (window) {
        snack(window, currentLocalizations().authForgotPasswordPasswordSet(), Toast::kSuccessColor,
              kSnackLong);
    }
}

void ResetCodeDialog::reject()
{
    // Cancel is off while busy, and so are Escape and the window's close button.
    if (m_busy)
        return;
    QDialog::reject();
}

// ---- ForgotPasswordDialog ----

ForgotPasswordDialog::ForgotPasswordDialog(PasswordRecoverySources sources,
                                           ResetCodeDialog::Services services, QWidget* parent)
    : QDialog(parent), m_sources(std::move(sources)), m_services(std::move(services))
{
    setModal(true);
    setObjectName(QStringLiteral("forgotPasswordDialog"));
    setLayoutDirection(currentLanguageCode() == QLatin1String("ar") ? Qt::RightToLeft
                                                                    : Qt::LeftToRight);
    setMaximumWidth(kMaxWidth);
    setMinimumWidth(360);
    const VkThemeTokens tokens = vk(parent ? parent : this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);
    addTitleRow(column, u"headset_mic", tokens.brand, 26,
                currentLocalizations().authForgotPasswordTitle(), this);
    column->addWidget(bodyLabel(currentLocalizations().authForgotPasswordExplanation(), this));
    if (!m_sources.supportWhatsApp.isEmpty())
        column->addWidget(
            new SupportRow(SupportChannel::whatsApp, m_sources.supportWhatsApp, QString(), this));
    if (!m_sources.supportEmail.isEmpty())
        column->addWidget(
            new SupportRow(SupportChannel::email, m_sources.supportEmail, QString(), this));

    column->addWidget(inkLabel(currentLocalizations().authForgotPasswordDeviceId(), InkRole::ink3,
                               12, QFont::DemiBold, this));

    auto* idBox = new QPushButton(this);
    idBox->setObjectName(QStringLiteral("deviceIdBox"));
    idBox->setAutoDefault(false);
    idBox->setCursor(Qt::PointingHandCursor);
    idBox->setMinimumHeight(44);
    setSignInRole(idBox, SignInRole::deviceIdBox);
    auto* idRow = new QHBoxLayout(idBox);
    idRow->setContentsMargins(12, 0, 12, 0);
    m_idText = new QLabel(idBox);
    m_idText->setObjectName(QStringLiteral("deviceIdText"));
    m_idText->setFont(monospace(13));
    setInkRole(m_idText, InkRole::ink);
    setSurfaceRole(m_idText, SurfaceRole::transparent);
    m_idText->setLayoutDirection(Qt::LeftToRight);
    m_idText->setVisible(false);
    m_idText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* spinner = new QProgressBar(idBox);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(60, 6);
    m_spinner = spinner;
    idRow->addWidget(m_idText, 1);
    idRow->addWidget(spinner, 1, Qt::AlignVCenter);
    idRow->addWidget(glyphLabel(u"content_copy", tokens.ink3, 18, idBox));
    connect(idBox, &QPushButton::clicked, this, &ForgotPasswordDialog::copyDeviceId);
    column->addWidget(idBox);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* close = textButton(currentLocalizations().authForgotPasswordClose(), this);
    close->setObjectName(QStringLiteral("forgotClose"));
    connect(close, &QPushButton::clicked, this, &ForgotPasswordDialog::reject);
    auto* haveCode = new QPushButton(materialIcon(u"key", tokens.brand),
                                     currentLocalizations().authForgotPasswordHaveCode(), this);
    haveCode->setObjectName(QStringLiteral("forgotHaveCode"));
    haveCode->setProperty("variant", QStringLiteral("text"));
    haveCode->setAutoDefault(false);
    haveCode->setCursor(Qt::PointingHandCursor);
    connect(haveCode, &QPushButton::clicked, this, &ForgotPasswordDialog::showResetCodeDialog);
    actions->addWidget(haveCode);
    actions->addWidget(close);
    column->addLayout(actions);

    runDetached(QStringLiteral("login_page#_loadDeviceId"), _loadDeviceId());
}

QCoro::Task<> ForgotPasswordDialog::_loadDeviceId()
{
    QPointer<ForgotPasswordDialog> self(this);
    const auto read = m_sources.readDeviceId;
    QString id;
    try {
        if (read) {
            auto reading = read();
            id = co_await std::move(reading);
        }
    } catch (...) {
        id.clear();
    }
    if (!self)
        co_return;
    m_deviceId = id.trimmed().isEmpty() ? kUnknownDevice : id;
    m_loading = false;
    m_spinner->setVisible(false);
    m_idText->setText(*m_deviceId);
    m_idText->setVisible(true);
    // The support rows carry the ID in their messages once it is known.
    for (SupportRow* row : findChildren<SupportRow*>())
        row->setDeviceId(*m_deviceId);
}

void ForgotPasswordDialog::copyDeviceId()
{
    if (m_loading || !m_deviceId)
        return;
    QGuiApplication::clipboard()->setText(*m_deviceId);
    snack(this, currentLocalizations().authForgotPasswordDeviceIdCopied(), Toast::kSuccessColor,
          kSnackShort);
}

void ForgotPasswordDialog::showResetCodeDialog()
{
    runDetached(QStringLiteral("login_page#_showResetCodeDialog"), _showResetCodeDialog());
}

QCoro::Task<> ForgotPasswordDialog::_showResetCodeDialog()
{
    QPointer<ForgotPasswordDialog> self(this);
    std::optional<QString> installationId;
    const auto read = m_sources.readInstallationId;
    try {
        if (read) {
            auto reading = read();
            installationId = co_await std::move(reading);
        }
    } catch (const std::exception& e) {
        logError(QStringLiteral("ui"), QStringLiteral("login_page#_showResetCodeDialog"), e);
    }
    if (!self)
        co_return;
    if (!installationId || installationId->isEmpty()) {
        snack(this, currentLocalizations().authForgotPasswordRecoveryUnavailable(),
              Toast::kErrorColor, kSnackLong);
        co_return;
    }
    if (!m_deviceId || m_deviceId->isEmpty() || *m_deviceId == kUnknownDevice) {
        snack(this, currentLocalizations().authForgotPasswordDeviceIdUnreadable(),
              Toast::kErrorColor, kSnackLong);
        co_return;
    }
    QWidget* window = parentWidget();
    auto* reset = new ResetCodeDialog(*m_deviceId, *installationId, m_services, window);
    reset->setAttribute(Qt::WA_DeleteOnClose);
    accept();
    reset->open();
}

void showForgotPasswordDialog(QWidget* context, ProviderContainer& container)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window)
        return;
    ResetCodeDialog::Services services;
    services.db = container.read(databaseProvider);
    services.pushUser = container.read(syncUserPushProvider);
    auto* dialog = new ForgotPasswordDialog(container.read(passwordRecoverySourcesProvider),
                                            services, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace varnek
