#pragma once

// The login page: pick an account in the strip, then prove who you are with a PIN (on the
// pad or the keyboard), a password, or a badge (read straight onto the page or through the
// badge dialog). The page only asks the session holder for a yes or no; it never navigates:
// once someone is logged in the route table replaces it.

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/database/tables/users_table.h"
#include "platform/provider_container.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVariantAnimation;

namespace varnek {
class GradientButton;
class PinDots;
class PinEntryState;
class PinEntryView;
class PinKeypad;
} // namespace varnek

namespace varnek::login {

class AvatarStrip;
class BrandPanel;
class LiveClock;
class LoginBackground;
class LoginWindowControls;

enum class LoginMode { noUser, pin, password, noPassword };

class LoginPage final : public QWidget
{
public:
    explicit LoginPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~LoginPage() override;

    // ---- The page's operations ----
    void _selectUser(const User& user);
    void _switchUser();
    void _appendPinDigit(const QString& digit);
    void _backspacePin();
    QCoro::Task<> _submitPin();
    QCoro::Task<> _submitPassword();
    QCoro::Task<> _openNfcQrDialog();
    QCoro::Task<> _submitBadgeLogin(QString code);
    QCoro::Task<> _showRecoveryDialog();
    // Answers true when handled; false passes the key on.
    bool _onKeyEvent(QKeyEvent* event);
    void togglePasswordVisibility();

    // ---- What is shown ----
    const std::optional<User>& selectedUser() const { return m_selected; }
    const QString& pin() const;
    bool isBusy() const;
    const std::optional<QString>& error() const;
    bool isShaking() const;
    bool isPasswordHidden() const { return m_passwordHidden; }
    const QString& scanBuffer() const { return m_scanBuffer; }
    LoginMode mode() const;
    bool isCompact() const;
    bool isDesktopLayout() const { return m_desktop; }
    bool clockShown() const;
    QString titleText() const;
    QString subtitleText() const;
    QLineEdit* passwordField() const { return m_password; }
    QWidget* keyboardFocus() const { return m_keyboardFocus; }
    AvatarStrip* strip() const { return m_strip; }
    PinEntryState& pinEntry() const { return *m_entry; }
    PinDots* pinDots() const;
    PinKeypad* numpad() const;
    GradientButton* signInButton() const { return m_signIn; }
    QLabel* passwordError() const { return m_passwordError; }
    BrandPanel* brandPanel() const { return m_brand; }
    LoginWindowControls* windowControls() const { return m_controls; }
    QWidget* authPanel() const { return m_authPanel; }

    // The height a keyboard drawn over the window covers at its bottom (0 without one).
    void setKeyboardInset(int pixels);

    // The invalid-credentials text: from the catalogue of French or English, else Arabic.
    static QString invalidCredentialsText(const QString& languageCode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void refresh();
    void placeOverlays();
    void placeNumpad();
    void focusAfterFrame();
    QWidget* buildAuthPanel(QWidget* parent);

    ProviderContainer& m_container;
    std::optional<User> m_selected;
    // Digits, busy and refusal of every check the page runs: PIN, password and badge.
    PinEntryState* m_entry;
    bool m_passwordHidden = true;
    QString m_scanBuffer;
    std::optional<qint64> m_lastScanKeyMs;
    QTimer* m_scanTimer;
    int m_keyboardInset = 0;
    bool m_desktop = true;
    bool m_built = false;

    LoginBackground* m_background = nullptr;
    QWidget* m_keyboardFocus = nullptr;
    LoginWindowControls* m_controls = nullptr;
    QWidget* m_content = nullptr;
    BrandPanel* m_brand = nullptr;
    LiveClock* m_clock = nullptr;
    QWidget* m_authPanel = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    AvatarStrip* m_strip = nullptr;
    QStackedWidget* m_forms = nullptr;
    QWidget* m_pinForm = nullptr;
    PinEntryView* m_pinEntry = nullptr;
    QWidget* m_passwordForm = nullptr;
    QWidget* m_passwordBox = nullptr;
    QLineEdit* m_password = nullptr;
    QAction* m_eye = nullptr;
    QLabel* m_passwordError = nullptr;
    QWidget* m_noPasswordHint = nullptr;
    GradientButton* m_signIn = nullptr;
    QToolButton* m_forgotPassword = nullptr;
    QLabel* m_forgotSeparator = nullptr;
    std::vector<ProviderSubscription> m_subscriptions;
};

} // namespace varnek::login
