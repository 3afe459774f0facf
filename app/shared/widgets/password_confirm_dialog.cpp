#include "shared/widgets/password_confirm_dialog.h"

#include <memory>

#include "core/providers/auth_provider.h"
#include "platform/provider_container.h"

namespace varnek {
namespace {

SecretPromptTexts confirmTexts(const QString& title, const QString& message,
                               const QString& confirmLabel)
{
    SecretPromptTexts texts;
    texts.title = title;
    texts.body = message;
    texts.fieldLabel = QStringLiteral("Admin password");
    texts.cancel = QStringLiteral("Cancel");
    texts.submit = confirmLabel;
    texts.required = QStringLiteral("Password required");
    texts.incorrect = QStringLiteral("Incorrect password");
    return texts;
}

} // namespace

PasswordConfirmDialog::PasswordConfirmDialog(const QString& title, const QString& message,
                                             const QString& confirmLabel, PasswordVerifier verifier,
                                             QWidget* parent)
    : SecretPromptDialog(confirmTexts(title, message, confirmLabel), std::move(verifier),
                         SecretPromptLook::danger,
                         QStringLiteral("password_confirm_dialog#_submit"), parent)
{
    if (parent)
        setLayoutDirection(parent->layoutDirection());
}

QCoro::Task<std::optional<bool>> PasswordConfirmDialog::show(QWidget* context,
                                                             ProviderContainer& container,
                                                             QString title, QString message,
                                                             QString confirmLabel,
                                                             PasswordVerifier verifier)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window)
        co_return std::nullopt;
    if (!verifier) {
        std::shared_ptr<AuthNotifier> auth = container.notifier(authProvider);
        verifier = [auth](QString secret) {
            return auth->verifyCurrentPassword(std::move(secret));
        };
    }
    auto* dialog = new PasswordConfirmDialog(title, message, confirmLabel, std::move(verifier),
                                             window);
    dialog->setLayoutDirection(context->layoutDirection());
    auto answering = SecretPromptDialog::run(dialog);
    const int result = co_await std::move(answering);
    if (result == QDialog::Accepted)
        co_return true;
    co_return std::nullopt;
}

} // namespace varnek
