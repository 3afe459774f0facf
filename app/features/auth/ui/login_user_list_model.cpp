#include "features/auth/ui/login_user_list_model.h"

#include <QDateTime>

#include <algorithm>
#include <unordered_set>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/providers/auth_provider.h"
#include "platform/clock.h"

namespace varnek::login {

QString sectionOf(const QString& role)
{
    if (role == QLatin1String("admin") || role == QLatin1String("manager"))
        return QStringLiteral("admin");
    if (role == QLatin1String("kitchen_chef") || role == QLatin1String("kitchen_staff")
        || role == QLatin1String("kitchen"))
        return QStringLiteral("kitchen");
    if (role == QLatin1String("waiter") || role == QLatin1String("waiter_supervisor"))
        return QStringLiteral("waiter");
    return QStringLiteral("other");
}

QString sectionLabel(const QString& key, const QString& code)
{
    if (key == QLatin1String("admin"))
        return localizationsForCode(code).authLoginStripAdmin();
    if (key == QLatin1String("kitchen"))
        return localizationsForCode(code).authLoginStripKitchen();
    if (key == QLatin1String("waiter"))
        return localizationsForCode(code).authLoginStripWaiter();
    return localizationsForCode(code).authLoginStripAll();
}

std::optional<QString> formatLastLogin(std::optional<qint64> lastLoginAt, qint64 now,
                                       const QString& code)
{
    if (!lastLoginAt)
        return std::nullopt;
    const qint64 elapsed = now - *lastLoginAt;
    const qint64 minutes = elapsed / 60;
    const qint64 hours = elapsed / 3600;
    const qint64 days = elapsed / 86400;
    if (elapsed < 60)
        return localizationsForCode(code).authLoginStripJustNow();
    if (minutes < 60)
        return localizationsForCode(code).authLoginStripMinutesAgo(minutes);
    if (hours < 24)
        return localizationsForCode(code).authLoginStripHoursAgo(hours);
    if (days == 1)
        return localizationsForCode(code).authLoginStripYesterday();
    if (days < 7)
        return localizationsForCode(code).authLoginStripDaysAgo(days);
    const QDate date = QDateTime::fromSecsSinceEpoch(*lastLoginAt).date();
    return QString::number(date.day()).rightJustified(2, QLatin1Char('0')) + QLatin1Char('/')
           + QString::number(date.month()).rightJustified(2, QLatin1Char('0'));
}

LoginUserListModel::LoginUserListModel(QObject* parent) : KeyedRowsModel<User>(parent) {}

void LoginUserListModel::watch(ProviderContainer& container)
{
    m_subscription = container.listen(
        activeUsersProvider,
        [this](const AsyncValue<std::vector<User>>& users) { setSource(users); }, true);
}

void LoginUserListModel::setSource(const AsyncValue<std::vector<User>>& value)
{
    LoginUserListStatus status = LoginUserListStatus::list;
    if (value.hasError()) {
        m_all.clear();
        status = LoginUserListStatus::failed;
    } else if (!value.hasValue()) {
        m_all.clear();
        status = LoginUserListStatus::loading;
    } else {
        m_all = *value.value;
        if (m_all.empty())
            status = LoginUserListStatus::empty;
    }
    _apply();
    _setStatus(status, value.hasError() ? value.error : QString());
}

void LoginUserListModel::chooseSection(const QString& key)
{
    if (key == m_section)
        return;
    m_section = key;
    _apply();
}

void LoginUserListModel::setSelectedId(std::optional<qint64> id)
{
    if (id == m_selectedId)
        return;
    const std::optional<qint64> before = std::exchange(m_selectedId, id);
    for (const std::optional<qint64>& changed : {before, id}) {
        if (!changed)
            continue;
        const QModelIndex row = indexOfId(*changed);
        if (row.isValid())
            Q_EMIT dataChanged(row, row, {SelectedRole});
    }
}

void LoginUserListModel::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {LastLoginRole});
}

void LoginUserListModel::_setStatus(LoginUserListStatus status, QString error)
{
    if (status == m_status && error == m_error)
        return;
    m_status = status;
    m_error = std::move(error);
    Q_EMIT statusChanged();
}

void LoginUserListModel::_apply()
{
    QStringList offered{QStringLiteral("all")};
    for (const char* key : {"admin", "kitchen", "waiter"}) {
        const QString section = QString::fromLatin1(key);
        if (std::any_of(m_all.begin(), m_all.end(),
                        [&](const User& u) { return sectionOf(u.role) == section; }))
            offered << section;
    }
    const QString current = offered.contains(m_section) ? m_section : QStringLiteral("all");
    std::vector<User> shown;
    for (const User& u : m_all) {
        if (current == QLatin1String("all") || sectionOf(u.role) == current)
            shown.push_back(u);
    }
    layOver(std::move(shown));
    if (offered != m_offered || current != m_current) {
        m_offered = std::move(offered);
        m_current = current;
        Q_EMIT sectionsChanged();
    }
}

QVariant LoginUserListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const User& user = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
    case NameRole: {
        const QString display = user.displayName.value_or(QString());
        return display.isEmpty() ? user.username : display;
    }
    case UserRecordRole: return QVariant::fromValue(user);
    case UserIdRole: return user.id;
    case SectionRole: return sectionOf(user.role);
    case SelectedRole: return m_selectedId == user.id;
    case LastLoginRole: {
        if (m_compact)
            return {};
        const std::optional<QString> text = formatLastLogin(
            user.lastLoginAt, Clock::current().nowSeconds(), currentLanguageCode());
        return text ? QVariant(*text) : QVariant();
    }
    case AvatarPresetRole: return user.avatarPreset;
    case AvatarColorRole: return user.avatarColor;
    default: return {};
    }
}

} // namespace varnek::login
