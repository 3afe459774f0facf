#pragma once

// The lock screen itself: it covers the whole app while the till is locked and opens it
// again with the locked user's PIN or password, a badge (a card reader or scanner types
// the code and Enter), another user's credentials, or a plain button for an account
// without any secret. It also offers "Switch user" and "Logout". Made anew at each lock.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/database/tables/users_table.h"
#include "platform/provider_container.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace varnek {

class GradientButton;
class LockNumpad;
class LockPinDots;
class ServiceTimer;

// Shows the badge dialog over `host` (a layer filling the lock screen) and returns it; the
// dialog reports a code through `onCode` or its closing through `onClose`. Default: the
// badge dialog in its unlock form; while the hook is empty the "NFC / Barcode" button
// opens nothing.
using LockBadgeDialogHook = std::function<QWidget*(
    QWidget* host, std::function<void(QString)> onCode, std::function<void()> onClose)>;
extern const Provider<LockBadgeDialogHook> lockBadgeDialogProvider;

enum class LockUnlockMode { password, pin, noCredential };

// The mode a users row asks for; no row (or one still loading) asks for the password.
LockUnlockMode lockUnlockModeFor(const std::optional<User>& user);

class LockOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCompactBelowWidth = 480;
    static constexpr int kMaxWidth = 420;
    static constexpr int kCompactMaxWidth = 360;
    static constexpr qint64 kScanPauseMs = 700;
    static constexpr qint64 kFastKeyMs = 65;
    static constexpr int kBufferClearMs = 900;
    static constexpr int kShakeMs = 400;

    LockOverlay(ProviderContainer& container, QWidget* parent = nullptr);
    ~LockOverlay() override;

    // The gate is done with it: checks still running change nothing any more.
    void dismiss();

    LockUnlockMode mode() const { return m_mode; }
    const QString& pin() const { return m_pin; }
    bool busy() const { return m_busy; }
    bool shaking() const { return m_shake; }
    std::optional<QString> error() const { return m_error; }
    const QString& scanBuffer() const { return m_scanBuffer; }
    bool fastTyping() const { return m_fastTyping; }
    bool badgeDialogShown() const { return m_badgeDialogShown; }
    bool compact() const;
    QLineEdit* passwordField() const { return m_passwordField; }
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
    QCoro::Task<std::optional<User>> reloadUser();
    QCoro::Task<> passwordCheck(QString text);
    QCoro::Task<> pinCheck(QString pin);
    QCoro::Task<> badgeCheck(QString code);
    QCoro::Task<> logoutAfterConfirm();
    enum class LockedSecret { password, pin, either };
    // Reads the locked user's row again and checks the secret against it, throttled.
    QCoro::Task<bool> matchesLockedUser(QString secret, LockedSecret kind);
    static QCoro::Task<bool> verifyLockedPassword(User user, QString secret);
    static QCoro::Task<bool> verifyLockedPin(User user, QString secret);
    void beginCheck();
    void failCheck(QString message);
    bool handleKey(QKeyEvent* event);
    bool alive() const { return !m_gone; }
    void setUser(std::optional<User> user);
    void setPin(QString pin);
    void clearScanBuffer();
    void startShake();
    void unlockNow();
    void endSession();
    void closeBadgeDialog();
    void refresh();
    void retranslate();
    void focusInput();

    ProviderContainer* m_container;
    bool m_gone = false;
    std::optional<User> m_user;
    bool m_userLoaded = false;
    LockUnlockMode m_mode = LockUnlockMode::password;
    QString m_pin;
    bool m_busy = false;
    std::optional<QString> m_error;
    bool m_shake = false;
    QString m_scanBuffer;
    std::optional<qint64> m_lastKeyMs;
    bool m_fastTyping = false;
    std::unique_ptr<ServiceTimer> m_bufferTimer;
    std::unique_ptr<ServiceTimer> m_shakeTimer;
    bool m_badgeDialogShown = false;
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
    LockPinDots* m_dots = nullptr;
    LockNumpad* m_numpad = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_badgeButton = nullptr;
    QPushButton* m_switchButton = nullptr;
    QPushButton* m_logoutButton = nullptr;
    QWidget* m_buttonRow = nullptr;
};

} // namespace varnek
