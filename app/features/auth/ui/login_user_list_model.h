#pragma once

// The accounts the login strip offers, as an item model fed by the live list of active
// users and narrowed by the chosen section. A new list or another section is laid over the
// rows shown (rows leave, arrive, move or change) so the view keeps its scroll position and
// current row; the selected account and the compact layout only change the rows' data.

#include <QStringList>

#include <optional>
#include <vector>

#include "core/database/tables/users_table.h"
#include "platform/async_providers.h"
#include "platform/provider_container.h"
#include "shared/models/keyed_rows_model.h"

namespace varnek::login {

// The section of a role: "admin", "kitchen", "waiter" or "other".
QString sectionOf(const QString& role);
// The chip label of a section key.
QString sectionLabel(const QString& key, const QString& languageCode);
// When the user last logged in, as the strip says it; none without a last login.
// Times are Unix seconds.
std::optional<QString> formatLastLogin(std::optional<qint64> lastLoginAt, qint64 now,
                                       const QString& languageCode);

// What the strip has to show: a spinner, the accounts, that there are none, or the error
// with its repair.
enum class LoginUserListStatus { loading, list, empty, failed };

class LoginUserListModel final : public KeyedRowsModel<User>
{
    Q_OBJECT
public:
    enum Role {
        // The whole `User` record.
        UserRecordRole = Qt::UserRole + 1,
        UserIdRole,
        // The display name, else the username. Also the display and tooltip roles.
        NameRole,
        // "admin", "kitchen", "waiter" or "other".
        SectionRole,
        SelectedRole,
        // When the account last logged in, as the strip words it; none in the compact
        // layout or without a last login.
        LastLoginRole,
        AvatarPresetRole,
        AvatarColorRole,
    };

    explicit LoginUserListModel(QObject* parent = nullptr);

    // Follows the active users of `container` for as long as this model lives.
    void watch(ProviderContainer& container);
    // One state of the list. While it loads again the accounts already read stay; an error
    // shows none.
    void setSource(const AsyncValue<std::vector<User>>& value);

    // The section asked for, kept while no account of it is active.
    QString rememberedSection() const { return m_section; }
    void chooseSection(const QString& key);
    // "all" first, then each section some account belongs to.
    QStringList offeredSections() const { return m_offered; }
    // The remembered section when offered, else "all".
    QString currentSection() const { return m_current; }

    std::optional<qint64> selectedId() const { return m_selectedId; }
    void setSelectedId(std::optional<qint64> id);
    bool isCompact() const { return m_compact; }
    void setCompact(bool compact);

    LoginUserListStatus status() const { return m_status; }
    const QString& errorText() const { return m_error; }
    const User& userAt(int row) const { return rowAt(row); }

    QVariant data(const QModelIndex& index, int role) const override;

Q_SIGNALS:
    void statusChanged();
    void sectionsChanged();

private:
    void _apply();
    void _setStatus(LoginUserListStatus status, QString error);

    std::vector<User> m_all;
    QString m_section = QStringLiteral("all");
    QStringList m_offered{QStringLiteral("all")};
    QString m_current = QStringLiteral("all");
    std::optional<qint64> m_selectedId;
    bool m_compact = false;
    LoginUserListStatus m_status = LoginUserListStatus::loading;
    QString m_error;
    ProviderSubscription m_subscription;
};

} // namespace varnek::login
