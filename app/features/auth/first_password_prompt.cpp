#include "features/auth/first_password_prompt.h"

#include <QTimer>
#include <QWidget>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/providers/auth_provider.h"
#include "platform/detached_task.h"
#include "shared/widgets/secret_prompt_dialog.h"

namespace varnek {
namespace {

SecretPromptTexts firstPasswordTexts()
{
    SecretPromptTexts texts;
    texts.title = currentLocalizations().authFirstPasswordTitle();
    texts.body = currentLocalizations().authFirstPasswordMessage();
    texts.fieldLabel = currentLocalizations().authFirstPasswordFieldLabel();
    texts.cancel = currentLocalizations().authFirstPasswordLater();
    texts.submit = currentLocalizations().authFirstPasswordSave();
    texts.required = currentLocalizations().authFirstPasswordRequired();
    texts.incorrect = currentLocalizations().authFirstPasswordTooShort();
    return texts;
}

} // namespace

FirstPasswordPrompt::FirstPasswordPrompt(ProviderContainer& container, QWidget* host)
    : QObject(host), m_container(container), m_host(host)
{
    m_subscription = container.listen(authProvider, [this](const AuthState&) { sessionChanged(); });
}

FirstPasswordPrompt::~FirstPasswordPrompt() { delete m_dialog.data(); }

void FirstPasswordPrompt::sessionChanged()
{
    const AuthState state = m_container.read(authProvider);
    if (!state.isLoggedIn || !state.mustSetPassword) {
        // Signed out, or the password was set elsewhere: the question no longer stands.
        if (m_dialog)
            m_dialog->reject();
        return;
    }
    if (m_dialog || !m_host || !m_host->window())
        return;
    std::shared_ptr<AuthNotifier> auth = m_container.notifier(authProvider);
    // The account has no password yet, so no current one is asked; the session refuses
    // a new one shorter than 4 characters.
    PasswordVerifier choose = [auth](QString password) {
        return auth->changePassword(QString(), std::move(password));
    };
    m_dialog = new SecretPromptDialog(
        firstPasswordTexts(), std::move(choose), SecretPromptLook::standard,
        QStringLiteral("first_password_prompt#_submit"), m_host->window());
    m_dialog->setLayoutDirection(currentLanguageCode() == QLatin1String("ar") ? Qt::RightToLeft
                                                                              : Qt::LeftToRight);
    runDetached(QStringLiteral("first_password_prompt"), SecretPromptDialog::run(m_dialog));
}

} // namespace varnek
