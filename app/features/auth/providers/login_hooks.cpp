#include "features/auth/providers/login_hooks.h"

namespace varnek {

namespace {

QCoro::Task<bool> refuseAdminPassword(QWidget*)
{
    co_return false;
}

QCoro::Task<> noRecovery(QWidget*)
{
    co_return;
}

} // namespace

const Provider<AdminPasswordPrompt> adminPasswordPromptProvider(
    QStringLiteral("adminPasswordPromptProvider"), [](Ref&) { return AdminPasswordPrompt(&refuseAdminPassword); });

const Provider<PasswordRecoveryDialog> passwordRecoveryDialogProvider(
    QStringLiteral("passwordRecoveryDialogProvider"), [](Ref&) { return PasswordRecoveryDialog(&noRecovery); });

} // namespace varnek
