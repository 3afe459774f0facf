#pragma once

// The badge dialog: a field that a keyboard-wedge reader (NFC card, barcode or QR scanner)
// types its code into, to log in, to unlock, or, after the administrator's password, to
// bind the badge to an account. It never checks a code itself: its caller hands the code to
// the badge login.

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/database/tables/users_table.h"
#include "platform/provider_container.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varnek::login {

struct NfcQrLoginDialogOptions
{
    // Offers the switch into binding mode (login page yes, lock screen no).
    bool allowBinding = false;
    // Unlock wording instead of login wording.
    bool forUnlock = false;
    // When set, a submitted code goes here and the dialog stays open.
    std::function<void(const QString&)> onCode;
    // When set, Close calls it instead of closing the dialog.
    std::function<void()> onClose;
};

class NfcQrLoginDialog final : public QDialog
{
public:
    NfcQrLoginDialog(ProviderContainer& container, NfcQrLoginDialogOptions options,
                     QWidget* parent = nullptr);

    // The code the dialog closed with; none when it was closed without one.
    std::optional<QString> code() const { return m_code; }
    bool isBindingMode() const { return m_bindingMode; }
    const std::vector<User>& users() const { return m_users; }
    std::optional<qint64> selectedUserId() const { return m_selectedUserId; }
    void selectUser(qint64 id);
    QLineEdit* field() const { return m_field; }
    // Done reading the active users (whatever came of it).
    bool usersLoaded() const { return m_usersLoaded; }

    // "Link badge" (through the administrator's password) or "Back to login".
    QCoro::Task<> toggleBinding();
    // Submits a code as Enter and the main button do.
    QCoro::Task<> _handleCode(QString text);

    QString titleText() const;
    QString mainButtonText() const;
    QString bindingButtonText() const;
    QComboBox* accountPicker() const { return m_picker; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<> loadUsers();
    void refresh();

    ProviderContainer& m_container;
    NfcQrLoginDialogOptions m_options;
    bool m_bindingMode = false;
    std::vector<User> m_users;
    std::optional<qint64> m_selectedUserId;
    std::optional<QString> m_code;
    bool m_usersLoaded = false;
    bool m_working = false;

    QLabel* m_title;
    QComboBox* m_picker;
    QLabel* m_pickerLabel;
    QLineEdit* m_field;
    QLabel* m_tip;
    QPushButton* m_bindingButton = nullptr;
    QPushButton* m_closeButton;
    QPushButton* m_mainButton;
};

} // namespace varnek::login
