#pragma once

// The dialog content in which an app login account is created or edited: identity, role,
// login mode with its secret, allowed pages, the cost-price right and the active flag.
// It saves through the employee repository and asks to be closed on success; nothing is
// stored before a save succeeds.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/database/tables/users_table.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace varnek {

class GradientButton;
class LoginModeToggle;
class PagesPicker;
class ProviderContainer;
class ToggleSwitch;
class VarnekAvatar;

class EmployeeForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 560;

    EmployeeForm(ProviderContainer& container, std::optional<User> user, QWidget* parent = nullptr);

    bool isEditing() const { return m_user.has_value(); }
    const QString& role() const { return m_role; }
    const QString& loginMode() const { return m_loginMode; }
    const QString& avatarPreset() const { return m_avatarPreset; }
    const QStringList& selectedPages() const { return m_selectedPages; }
    bool isSaving() const { return m_saving; }

    // Applies a newly chosen role (a cleared choice counts as "cashier").
    void _onRoleChanged(const QString& role);
    // Validates, then saves; the result arrives later.
    void _save();
    static QString _errorMessage(const std::optional<QString>& code);

Q_SIGNALS:
    // The close button, "Cancel" or a successful save: the dialog should go.
    void closeRequested();

private:
    QCoro::Task<> _saveAsync();
    bool _validate();
    void _rebuild();
    void _refreshHeader();
    void _togglePage(const QString& key);
    QWidget* _field(QWidget* input, const QString& label, QLabel* error, const QString& help = {});

    ProviderContainer& m_container;
    std::optional<User> m_user;

    QString m_role;
    QString m_loginMode;
    QString m_avatarPreset;
    QString m_avatarColor;
    bool m_active = true;
    QStringList m_selectedPages;
    bool m_saving = false;
    bool m_hidden = true;

    VarnekAvatar* m_avatar;
    QLabel* m_title;
    QLineEdit* m_username;
    QLineEdit* m_displayName;
    QLineEdit* m_email;
    QLineEdit* m_password;
    QLineEdit* m_pin;
    QLabel* m_usernameError;
    QLabel* m_emailError;
    QLabel* m_passwordError;
    QLabel* m_pinError;
    QComboBox* m_roleBox;
    LoginModeToggle* m_loginModeToggle;
    QWidget* m_pinSection;
    QWidget* m_passwordSection;
    QWidget* m_accessSection;
    PagesPicker* m_pagesPicker;
    ToggleSwitch* m_costPrice;
    ToggleSwitch* m_activeSwitch;
    GradientButton* m_saveButton;
    QList<QAction*> m_eyeActions;
};

} // namespace varnek
