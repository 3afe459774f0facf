#pragma once

// The lock screen itself: it covers the whole app while the till is locked and opens it
// again with the locked user's PIN or password, a badge (a card reader or scanner types
// the code and Enter), another user's credentials, or a plain button for an account
// without any secret. It also offers "Switch user" and "Logout". Made anew at each lock.
// It draws a LockScreenState and forwards keys, taps and the badge dialog's code to it.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "features/auth/lock_screen_state.h"
#include "platform/provider_container.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace varnek {

class GradientButton;
class LockScreenState;
class PinEntryView;

// Shows the badge dialog over `host` (a layer filling the lock screen) and returns it; the
// dialog reports a code through `onCode` or its closing through `onClose`. Default: the
// badge dialog in its unlock form; while the hook is empty the "NFC / Barcode" button
// opens nothing.
using LockBadgeDialogHook = std::function<QWidget*(
    QWidget* host, std::function<void(QString)> onCode, std::function<void()> onClose)>;
extern const Provider<LockBadgeDialogHook> lockBadgeDialogProvider;

class LockOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCompactBelowWidth = 480;
    static constexpr int kMaxWidth = 420;
    static constexpr int kCompactMaxWidth = 360;

    LockOverlay(ProviderContainer& container, QWidget* parent = nullptr);
    ~LockOverlay() override;

    // The gate is done with it: checks still running change nothing any more.
    void dismiss();

    LockScreenState& state() const { return *m_state; }
    LockUnlockMode mode() const;
    const QString& pin() const;
    bool busy() const;
    bool shaking() const;
    std::optional<QString> error() const;
    const QString& scanBuffer() const;
    bool fastTyping() const;
    bool badgeDialogShown() const;
    bool compact() const;
    QLineEdit* passwordField() const { return m_passwordField; }
    PinEntryView* pinEntry() const { return m_pinEntry; }
    // Completes once the locked user's row has been read (tests).
    QCoro::Task<> loaded();

    void enterDigit(int digit);
    void backspace();
    void submitPin();
    void submitPassword();
    void submitBadge(const QString& code);
    void openBadgeDialog();
    void switchUser();
    void confirmLogout();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildColumn();
    void buildHeader();
    QWidget* buildPasswordInput();
    QWidget* buildPinInput();
    QWidget* buildPlainInput();
    void buildError();
    void buildButtons();
    QCoro::Task<> logoutAfterConfirm();
    void follow();
    void refresh();
    void retranslate();
    void focusInput();
    void closeBadgeLayer();

    ProviderContainer* m_container;
    LockScreenState* m_state;
    LockUnlockMode m_shownMode = LockUnlockMode::password;
    QPointer<QWidget> m_badgeLayer;

    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QWidget* m_lockIcon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_username = nullptr;
    QWidget* m_hint = nullptr;
    QWidget* m_inputs = nullptr;
    QWidget* m_inputPages[3] = {};
    QLineEdit* m_passwordField = nullptr;
    QToolButton* m_eye = nullptr;
    GradientButton* m_passwordUnlock = nullptr;
    QLabel* m_noPasswordText = nullptr;
    GradientButton* m_plainUnlock = nullptr;
    PinEntryView* m_pinEntry = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_badgeButton = nullptr;
    QPushButton* m_switchButton = nullptr;
    QPushButton* m_logoutButton = nullptr;
    QWidget* m_buttonRow = nullptr;
};

} // namespace varnek
