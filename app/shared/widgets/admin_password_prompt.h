#pragma once

// The administrator gate: before a sensitive action (the delivery board's administration
// and analytics pages, binding a badge) it asks for the password of the account "admin"
// and answers true only when it was right. It changes nothing itself.

#include <QString>

#include <qcoro/qcorotask.h>

#include "shared/widgets/secret_prompt_dialog.h"

class QWidget;

namespace varnek {

class ProviderContainer;

class AdminPwdDialog final : public SecretPromptDialog
{
    Q_OBJECT

public:
    // An empty title shows "Admin password". Laid out right to left for Arabic whatever the
    // screen beneath does.
    AdminPwdDialog(const QString& title, PasswordVerifier verifier, QWidget* parent);
};

// The administrator's title in the UI language.
QString adminPasswordTitle();

// Asks for the administrator's password (or PIN, for an administrator who logs in by PIN)
// over the window of `context`, checked by AuthNotifier.verifyAdminPassword. True only when
// it was accepted; Cancel, Escape and a closed window answer false.
QCoro::Task<bool> showAdminPasswordPrompt(QWidget* context, ProviderContainer& container);

} // namespace varnek
