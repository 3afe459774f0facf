#pragma once

// What the login screen asks of the password prompts that other parts of the app own: the
// administrator's password gate before a badge may be bound, and the recovery of a lost
// administrator password. Each defaults to the real prompt; tests put their own in.

#include <qcoro/qcorotask.h>

#include <functional>

#include "platform/provider_container.h"

class QWidget;

namespace varnek {

// Asks for the administrator's password over `parent`; true only when it was confirmed.
using AdminPasswordPrompt = std::function<QCoro::Task<bool>(QWidget* parent)>;
extern const Provider<AdminPasswordPrompt> adminPasswordPromptProvider;

// Shows the administrator password recovery over `parent` and ends when it closes.
using PasswordRecoveryDialog = std::function<QCoro::Task<>(QWidget* parent)>;
extern const Provider<PasswordRecoveryDialog> passwordRecoveryDialogProvider;

} // namespace varnek
