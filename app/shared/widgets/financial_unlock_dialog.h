#pragma once

// The supervisor prompt that reveals masked financial figures for the rest of the session:
// an administrator's password or PIN, checked without logging the cashier out.

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace varnek {

class GradientButton;
class ProviderContainer;

class FinancialUnlockDialog : public QDialog
{
    Q_OBJECT
public:
    // Checks a typed code; true unlocks. A failure ends the check with the dialog disabled.
    using Verifier = std::function<QCoro::Task<bool>(QString code)>;

    FinancialUnlockDialog(Verifier verify, std::function<void()> onUnlocked,
                          QWidget* parent = nullptr);

    bool busy() const { return m_busy; }
    bool wrong() const { return m_wrong; }
    QLineEdit* field() const { return m_field; }
    QPushButton* cancelButton() const { return m_cancel; }
    GradientButton* revealButton() const { return m_reveal; }
    QLabel* errorLabel() const { return m_error; }

    // Checks the field's text unless a check is running.
    void submit();

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> _submit();
    void applyState();
    void retheme();

    Verifier m_verify;
    std::function<void()> m_onUnlocked;
    bool m_busy = false;
    bool m_wrong = false;
    QLineEdit* m_field = nullptr;
    QLabel* m_lock = nullptr;
    QLabel* m_explanation = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    GradientButton* m_reveal = nullptr;
};

// Opens the prompt over `context`'s window; true exactly when it closed with success, after
// financialsUnlockedProvider was set. Cancel, Escape and the window going away answer false.
QCoro::Task<bool> showFinancialUnlockDialog(QWidget* context, ProviderContainer& container);

} // namespace varnek
