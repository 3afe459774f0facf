#include "shared/widgets/admin_password_prompt.h"

#include <QPointer>

#include <memory>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/providers/auth_provider.h"
#include "platform/provider_container.h"

namespace varnek {
namespace {

SecretPromptTexts adminTexts(const QString& title)
{
    SecretPromptTexts texts;
    texts.title = title.isEmpty() ? adminPasswordTitle() : title;
    texts.body = currentLocalizations().adminPasswordMessage();
    texts.fieldLabel = currentLocalizations().adminPasswordFieldLabel();
    texts.cancel = currentLocalizations().adminPasswordCancel();
    texts.submit = currentLocalizations().adminPasswordSubmit();
    texts.required = currentLocalizations().adminPasswordRequired();
    texts.incorrect = currentLocalizations().adminPasswordIncorrect();
    return texts;
}

} // namespace

QString adminPasswordTitle() { return currentLocalizations().adminPasswordTitle(); }

AdminPwdDialog::AdminPwdDialog(const QString& title, PasswordVerifier verifier, QWidget* parent)
    : SecretPromptDialog(adminTexts(title), std::move(verifier), SecretPromptLook::standard,
                         QStringLiteral("admin_password_prompt#_submit"), parent)
{
    setLayoutDirection(currentLanguageCode() == QLatin1String("ar") ? Qt::RightToLeft
                                                                    : Qt::LeftToRight);
}

QCoro::Task<bool> showAdminPasswordPrompt(QWidget* context, ProviderContainer& container)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window)
        co_return false;
    std::shared_ptr<AuthNotifier> auth = container.notifier(authProvider);
    PasswordVerifier verifier = [auth](QString secret) {
        return auth->verifyAdminPassword(std::move(secret));
    };
    auto* dialog = new AdminPwdDialog(adminPasswordTitle(), std::move(verifier), window);
    auto answering = SecretPromptDialog::run(dialog);
    const int result = co_await std::move(answering);
    co_return result == QDialog::Accepted;
}

} // namespace varnek
