#pragma once

// The first-run administrator signs in without a password; right after that sign-in the
// app asks for one (at least 4 characters) so the shop does not stay open to anyone at the
// till. "Later" closes the prompt; it comes back at the next sign-in without a password.

#include <QPointer>

#include "shared/widgets/secret_prompt_dialog.h"

#include "platform/provider_container.h"

class QWidget;

namespace varnek {

class FirstPasswordPrompt : public QObject
{
    Q_OBJECT
public:
    // Watches the session of `container` and opens the prompt over the window of `host`.
    FirstPasswordPrompt(ProviderContainer& container, QWidget* host);
    ~FirstPasswordPrompt() override;

    // The open prompt, if any.
    SecretPromptDialog* dialog() const { return m_dialog; }

private:
    void sessionChanged();

    ProviderContainer& m_container;
    QPointer<QWidget> m_host;
    QPointer<SecretPromptDialog> m_dialog;
    ProviderSubscription m_subscription;
};

} // namespace varnek
