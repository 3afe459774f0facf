#include "features/auth/providers/login_hooks.h"

#include <QPointer>
#include <QWidget>

#include "features/auth/ui/forgot_password_dialog.h"
#include "shared/widgets/admin_password_prompt.h"

namespace varnek {

namespace {

QCoro::Task<> showRecovery(QWidget* parent, ProviderContainer* container)
{
    showForgotPasswordDialog(parent, *container);
    co_return;
}

} // namespace

const Provider<AdminPasswordPrompt> adminPasswordPromptProvider(
    QStringLiteral("adminPasswordPromptProvider"), [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        return AdminPasswordPrompt(
            [container](QWidget* parent) { return showAdminPasswordPrompt(parent, *container); });
    });

const Provider<PasswordRecoveryDialog> passwordRecoveryDialogProvider(
    QStringLiteral("passwordRecoveryDialogProvider"), [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        return PasswordRecoveryDialog(
            [container](QWidget* parent) { return showRecovery(parent, container); });
    });

} // namespace varnek
