#include "shared/widgets/admin_password_prompt.h"

#include <QPointer>

#include <memory>

#include "core/l10n/current_language.h"
#include "core/providers/auth_provider.h"
#include "platform/provider_container.h"

namespace varnek {
namespace {

SecretPromptTexts adminTexts(const QString& title)
{
    SecretPromptTexts texts;
    texts.title = title.isEmpty() ? adminPasswordTitle() : title;
    texts.body = pickLanguageText(
        QStringLiteral("أدخل كلمة مرور المدير للمتابعة."),
        QStringLiteral("Saisissez le mot de passe administrateur pour continuer."),
        QStringLiteral("Enter the admin password to continue."));
    texts.fieldLabel = pickLanguageText(QStringLiteral("كلمة مرور المدير"),
                                        QStringLiteral("Mot de passe admin"),
                                        QStringLiteral("Admin password"));
    texts.cancel = pickLanguageText(QStringLiteral("إلغاء"), QStringLiteral("Annuler"),
                                    QStringLiteral("Cancel"));
    texts.submit = pickLanguageText(QStringLiteral("دخول"), QStringLiteral("Entrer"),
                                    QStringLiteral("Enter"));
    texts.required = pickLanguageText(QStringLiteral("كلمة المرور مطلوبة"),
                                      QStringLiteral("Mot de passe requis"),
                                      QStringLiteral("Password required"));
    texts.incorrect = pickLanguageText(QStringLiteral("كلمة مرور خاطئة"),
                                       QStringLiteral("Mot de passe incorrect"),
                                       QStringLiteral("Incorrect password"));
    return texts;
}

} // namespace

QString adminPasswordTitle()
{
    return pickLanguageText(QStringLiteral("كلمة مرور المدير"),
                            QStringLiteral("Mot de passe administrateur"),
                            QStringLiteral("Admin password"));
}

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
