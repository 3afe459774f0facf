#pragma once

// The administrator's way back in when the password is lost: the forgot-password dialog
// shows how to reach support and this machine's device ID; with the code support sends
// back, the reset-code dialog lets a new administrator password be set.

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/database/tables/users_table.h"
#include "features/auth/data/password_recovery_sources.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace varnek {

class AppDatabase;
class GradientButton;
class ProviderContainer;

enum class SupportChannel { whatsApp, email };

// One support channel: icon, "label:", the value underlined, a forward chevron. Clicking it
// opens the channel's link outside the app; when nothing opens it, the value is copied.
class SupportRow final : public QWidget
{
    Q_OBJECT

public:
    SupportRow(SupportChannel channel, QString value, QString deviceId, QWidget* parent);

    void setDeviceId(const QString& deviceId);
    void activate();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SupportChannel m_channel;
    QString m_label;
    QString m_value;
    QString m_deviceId;
};

class ResetCodeDialog final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxFailures = 5;
    static constexpr int kLockSeconds = 300;
    static constexpr int kVerifyDelayMs = 250;

    struct Services
    {
        std::shared_ptr<AppDatabase> db;
        std::function<void(const User&)> pushUser;
    };

    ResetCodeDialog(QString deviceId, QString installationId, Services services, QWidget* parent);

    bool isVerified() const { return m_verified; }
    bool isBusy() const { return m_busy; }
    bool isLocked() const;
    int failedAttempts() const { return m_failedAttempts; }
    QString errorText() const { return m_error; }
    // The red line under the code field while locked; empty otherwise.
    QString lockText() const;

    // Enter in the code field and "Verify".
    void verify();
    // Enter in the confirmation and "Save".
    void save();

public Q_SLOTS:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> _verifyCode();
    QCoro::Task<> _applyNewPassword();
    // Shows the state; the lock is looked at again each time, so it lifts on the first
    // redraw after its time.
    void refresh();
    void toggleShowPasswords();

    QString m_deviceId;
    QString m_installationId;
    Services m_services;
    bool m_verified = false;
    bool m_busy = false;
    QString m_error;
    bool m_showPasswords = false;
    int m_failedAttempts = 0;
    std::optional<QDateTime> m_lockedUntil;
    bool m_shownLocked = false;

    QStackedWidget* m_phases = nullptr;
    QLineEdit* m_code = nullptr;
    QLabel* m_lockLine = nullptr;
    QLabel* m_codeError = nullptr;
    QPushButton* m_codeCancel = nullptr;
    GradientButton* m_verify = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    QLabel* m_passwordError = nullptr;
    QPushButton* m_passwordCancel = nullptr;
    GradientButton* m_save = nullptr;
};

class ForgotPasswordDialog final : public QDialog
{
    Q_OBJECT

public:
    ForgotPasswordDialog(PasswordRecoverySources sources, ResetCodeDialog::Services services,
                         QWidget* parent);

    bool isLoading() const { return m_loading; }
    std::optional<QString> deviceId() const { return m_deviceId; }

    // The device ID box: copies the ID once it is known.
    void copyDeviceId();
    // "I have a code".
    void showResetCodeDialog();

private:
    QCoro::Task<> _loadDeviceId();
    QCoro::Task<> _showResetCodeDialog();

    PasswordRecoverySources m_sources;
    ResetCodeDialog::Services m_services;
    std::optional<QString> m_deviceId;
    bool m_loading = true;
    QLabel* m_idText = nullptr;
    QWidget* m_spinner = nullptr;
};

// Opens the forgot-password dialog over the window of `context` (the login page's recovery
// link) and returns at once.
void showForgotPasswordDialog(QWidget* context, ProviderContainer& container);

} // namespace varnek
