#pragma once

// The password confirmation: asked before destroying data (clearing products or orders,
// deleting all employees, a factory reset) and before the owner tools. The caller names
// the check; without one it is the signed-in user's own password or PIN again. The caller
// acts only on a true answer.

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "shared/widgets/secret_prompt_dialog.h"

class QWidget;

namespace varnek {

class ProviderContainer;

class PasswordConfirmDialog final : public SecretPromptDialog
{
    Q_OBJECT

public:
    // The field's label, Cancel and the error texts are English in every language; the
    // dialog keeps the text direction of the screen beneath it.
    PasswordConfirmDialog(const QString& title, const QString& message, const QString& confirmLabel,
                          PasswordVerifier verifier, QWidget* parent);

    // The widget's own show stays reachable beside the static one.
    using SecretPromptDialog::show;

    // True when the password was accepted; no value when the dialog was cancelled.
    // Without `verifier`, AuthNotifier.verifyCurrentPassword checks the signed-in user.
    static QCoro::Task<std::optional<bool>> show(QWidget* context, ProviderContainer& container,
                                                 QString title, QString message,
                                                 QString confirmLabel,
                                                 PasswordVerifier verifier = {});
};

} // namespace varnek
