#include "features/auth/ui/nfc_qr_login_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/database/app_database.h"
#include "core/database/table_ops.h"
#include "core/diagnostics/error_log.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/providers/app_providers.h"
#include "core/security/badge_login_service.h"
#include "core/theme/sign_in_roles.h"
#include "core/theme/vk_theme_tokens.h"
#include "core/ui/material_icon.h"
#include "core/ui/toast.h"
#include "features/auth/providers/login_hooks.h"
#include "platform/detached_task.h"

namespace varnek::login {

namespace {
// The column of the field, the picker and the tip.
constexpr int kContentWidth = 380;
} // namespace

// ---- Dialog ----

NfcQrLoginDialog::NfcQrLoginDialog(ProviderContainer& container, NfcQrLoginDialogOptions options,
                                   QWidget* parent)
    : QDialog(parent), m_container(container), m_options(std::move(options))
{
    setObjectName(QStringLiteral("nfcQrLoginDialog"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);

    const VkSignInTokens tokens = vk(parent ? parent : this).signIn;
    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(materialIcon(u"nfc", tokens.accent).pixmap(24, 24));
    titleRow->addWidget(icon);
    m_title = new QLabel(this);
    QFont tf = m_title->font();
    tf.setPixelSize(18);
    tf.setBold(true);
    m_title->setFont(tf);
    titleRow->addWidget(m_title, 1);
    column->addLayout(titleRow);

    auto* content = new QWidget(this);
    content->setFixedWidth(kContentWidth);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    m_pickerLabel = new QLabel(currentLocalizations().authBadgeSelectAccount(), content);
    m_picker = new QComboBox(content);
    body->addWidget(m_pickerLabel);
    body->addWidget(m_picker);
    m_field = new QLineEdit(content);
    m_field->setObjectName(QStringLiteral("nfcQrCodeField"));
    m_field->setPlaceholderText(currentLocalizations().authBadgeScanNow());
    m_field->addAction(materialIcon(u"qr_code_scanner", tokens.badgeScanMark),
                       QLineEdit::LeadingPosition);
    m_field->setMinimumHeight(44);
    body->addWidget(m_field);
    m_tip = new QLabel(content);
    m_tip->setObjectName(QStringLiteral("nfcQrTip"));
    m_tip->setWordWrap(true);
    QFont tipFont = m_tip->font();
    tipFont.setPixelSize(12);
    m_tip->setFont(tipFont);
    body->addWidget(m_tip);
    column->addWidget(content);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    // Text buttons: the accent on no fill, next to the one filled main button.
    if (m_options.allowBinding) {
        m_bindingButton = new QPushButton(this);
        setSignInRole(m_bindingButton, SignInRole::badgeLink);
        m_bindingButton->setAutoDefault(false);
        actions->addWidget(m_bindingButton);
        connect(m_bindingButton, &QPushButton::clicked, this,
                [this] { runDetached(QStringLiteral("nfcQrDialog/binding"), toggleBinding()); });
    }
    m_closeButton = new QPushButton(currentLocalizations().authBadgeClose(), this);
    setSignInRole(m_closeButton, SignInRole::badgeLink);
    m_closeButton->setAutoDefault(false);
    actions->addWidget(m_closeButton);
    m_mainButton = new QPushButton(this);
    m_mainButton->setObjectName(QStringLiteral("nfcQrMainButton"));
    m_mainButton->setAutoDefault(false);
    setSignInRole(m_mainButton, SignInRole::badgeMain);
    actions->addWidget(m_mainButton);
    column->addLayout(actions);

    connect(m_closeButton, &QPushButton::clicked, this, [this] {
        if (m_options.onClose)
            m_options.onClose();
        else
            reject();
    });
    connect(m_mainButton, &QPushButton::clicked, this, [this] {
        runDetached(QStringLiteral("nfcQrDialog/submit"), _handleCode(m_field->text()));
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        runDetached(QStringLiteral("nfcQrDialog/submit"), _handleCode(m_field->text()));
    });
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_selectedUserId = m_picker->itemData(index).toLongLong();
    });

    refresh();
    m_field->setFocus();
    runDetached(QStringLiteral("nfcQrDialog/users"), loadUsers());
}

QCoro::Task<> NfcQrLoginDialog::loadUsers()
{
    QPointer<NfcQrLoginDialog> self(this);
    std::vector<User> users;
    try {
        if (const std::shared_ptr<AppDatabase> db = m_container.read(databaseProvider)) {
            // Storage order, unsorted: the picker lists accounts as the table holds them.
            auto read = db->read([](SqlConnection& c) {
                return selectRows<User>(c, QStringLiteral("SELECT * FROM users WHERE active = 1"));
            });
            users = co_await std::move(read);
        }
    } catch (...) {
        // An unreadable list leaves the picker empty; a scan in binding mode then does nothing.
        users.clear();
    }
    if (!self)
        co_return;
    m_users = users;
    m_selectedUserId = m_users.empty() ? std::nullopt : std::optional<qint64>(m_users.front().id);
    m_usersLoaded = true;
    refresh();
}

void NfcQrLoginDialog::selectUser(qint64 id)
{
    m_selectedUserId = id;
    refresh();
}

QString NfcQrLoginDialog::titleText() const
{
    if (m_bindingMode)
        return currentLocalizations().authBadgeLinkTitle();
    if (m_options.forUnlock)
        return currentLocalizations().authBadgeUnlockTitle();
    return currentLocalizations().authBadgeLoginTitle();
}

QString NfcQrLoginDialog::mainButtonText() const
{
    if (m_bindingMode)
        return currentLocalizations().authBadgeSave();
    if (m_options.forUnlock)
        return currentLocalizations().authBadgeUnlock();
    return currentLocalizations().authBadgeLogin();
}

QString NfcQrLoginDialog::bindingButtonText() const
{
    return m_bindingMode ? currentLocalizations().authBadgeBackToLogin()
                         : currentLocalizations().authBadgeLinkBadge();
}

void NfcQrLoginDialog::refresh()
{
    setWindowTitle(titleText());
    m_title->setText(titleText());
    m_mainButton->setText(mainButtonText());
    if (m_bindingButton)
        m_bindingButton->setText(bindingButtonText());
    m_tip->setText(m_options.forUnlock ? currentLocalizations().authBadgeLockScreenTip()
                                       : currentLocalizations().authBadgeLoginScreenTip());
    // A wrapped label does not tell the dialog how tall it gets at its width: the dialog
    // would keep one line's height and cut the rest.
    m_tip->setMinimumHeight(m_tip->heightForWidth(kContentWidth));
    const bool showPicker = m_bindingMode && !m_users.empty();
    m_picker->setVisible(showPicker);
    m_pickerLabel->setVisible(showPicker);
    m_picker->clear();
    for (const User& user : m_users) {
        const QString name = user.displayName.value_or(QString()).isEmpty() ? user.username
                                                                            : *user.displayName;
        m_picker->addItem(name, user.id);
        if (m_selectedUserId == user.id)
            m_picker->setCurrentIndex(m_picker->count() - 1);
    }
    adjustSize();
}

QCoro::Task<> NfcQrLoginDialog::toggleBinding()
{
    if (m_bindingMode) {
        m_bindingMode = false;
        refresh();
        co_return;
    }
    QPointer<NfcQrLoginDialog> self(this);
    const AdminPasswordPrompt prompt = m_container.read(adminPasswordPromptProvider);
    bool confirmed = false;
    if (prompt) {
        auto asked = prompt(this);
        confirmed = co_await std::move(asked);
    }
    if (!self || !confirmed)
        co_return;
    m_bindingMode = true;
    refresh();
    m_field->setFocus();
}

QCoro::Task<> NfcQrLoginDialog::_handleCode(QString text)
{
    const QString code = text.trimmed();
    if (code.isEmpty())
        co_return;
    if (!m_bindingMode) {
        if (m_options.onCode) {
            m_options.onCode(code);
        } else {
            m_code = code;
            accept();
        }
        co_return;
    }
    if (!m_selectedUserId || m_working)
        co_return;
    QPointer<NfcQrLoginDialog> self(this);
    m_working = true;
    const qint64 userId = *m_selectedUserId;
    bool saved = false;
    try {
        const std::shared_ptr<BadgeLoginService> badges = m_container.read(
            badgeLoginServiceProvider);
        if (!badges)
            throw std::runtime_error("no badge map for this store");
        auto bind = badges->bindBadge(code, userId);
        co_await std::move(bind);
        saved = true;
    } catch (const std::exception& e) {
        // Saying it worked when the binding was not kept would leave a badge that does
        // nothing at the next login.
        logError(QStringLiteral("ui"), QStringLiteral("NfcQrLoginDialog.bindBadge"), e);
        if (self)
            Toast::error(this, currentLocalizations().authBadgeLinkFailed());
    }
    if (!self)
        co_return;
    m_working = false;
    if (!saved)
        co_return;
    Toast::withAction(this, QString(), QIcon(), QColor(Toast::kSuccessColor),
                      currentLocalizations().authBadgeLinked(), {},
                      std::chrono::milliseconds(4000));
    m_bindingMode = false;
    m_field->clear();
    refresh();
}

void NfcQrLoginDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter belongs to the field (a reader ends every code with it), never to a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_options.onClose) {
        m_options.onClose();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace varnek::login
