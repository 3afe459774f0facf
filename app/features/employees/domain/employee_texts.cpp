#include "features/employees/domain/employee_texts.h"

#include <QSet>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "features/employees/domain/permission_pages.h"

namespace varnek {

namespace {

using Text = QString (CatalogueTexts::*)() const;

struct CodeText
{
    const char* code;
    Text text;
};

const CodeText* find(const CodeText* begin, const CodeText* end, const QString& code)
{
    for (const CodeText* t = begin; t != end; ++t)
        if (code == QLatin1String(t->code))
            return t;
    return nullptr;
}

const CodeText kRoles[] = {
    {"admin", &CatalogueTexts::employeesRoleAdmin},
    {"manager", &CatalogueTexts::employeesRoleManager},
    {"cashier", &CatalogueTexts::employeesRoleCashier},
    {"storekeeper", &CatalogueTexts::employeesRoleStorekeeper},
    {"staff", &CatalogueTexts::employeesRoleStaff},
    {"waiter", &CatalogueTexts::employeesRoleWaiter},
    {"kitchen_staff", &CatalogueTexts::employeesRoleKitchenStaff},
    {"kitchen_chef", &CatalogueTexts::employeesRoleKitchenChef},
};

const CodeText kGroups[] = {
    {"sales", &CatalogueTexts::employeesGroupSales},
    {"inventory", &CatalogueTexts::employeesGroupInventory},
    {"finance", &CatalogueTexts::employeesGroupFinance},
    {"restaurant", &CatalogueTexts::employeesGroupRestaurant},
    {"delivery", &CatalogueTexts::employeesGroupDelivery},
    {"system", &CatalogueTexts::employeesGroupSystem},
};

// Messages both screens give the same way.
const CodeText kSharedErrors[] = {
    {"username_required", &CatalogueTexts::employeesErrorUsernameRequired},
    {"username_too_short", &CatalogueTexts::usernameMinLength},
    {"password_too_short", &CatalogueTexts::employeesErrorPasswordTooShort},
    {"username_already_exists", &CatalogueTexts::employeesErrorUsernameExists},
    {"forbidden_admin_action", &CatalogueTexts::employeesErrorForbiddenAdminAction},
};

std::optional<QString> sharedError(const QString& code, const AppLocalizations& l10n)
{
    if (const CodeText* t = find(std::begin(kSharedErrors), std::end(kSharedErrors), code))
        return (l10n.*t->text)();
    return std::nullopt;
}

} // namespace

namespace EmployeeTexts {

QString roleLabel(const QString& role, const QString& languageCode)
{
    const CodeText* t = find(std::begin(kRoles), std::end(kRoles), role);
    return t ? (localizationsForCode(languageCode).*t->text)() : role;
}

QString pageGroupLabel(PageGroup group, const QString& languageCode)
{
    const CodeText* t = find(std::begin(kGroups), std::end(kGroups), PageGroups::code(group));
    return t ? (localizationsForCode(languageCode).*t->text)() : PageGroups::code(group);
}

QString accessSummary(const QString& allowedPages, const QString& languageCode)
{
    const AppLocalizations& l10n = localizationsForCode(languageCode);
    const QStringList keys = PermissionPages::parse(allowedPages);
    const QStringList& full = PermissionPages::fullAccessKeys();
    if (QSet<QString>(keys.begin(), keys.end()) == QSet<QString>(full.begin(), full.end())
        && keys.size() == full.size())
        return l10n.employeesFullAccess();
    return l10n.allowedPagesCount(keys.size());
}

QString formError(const std::optional<QString>& code, const QString& languageCode)
{
    const AppLocalizations& l10n = localizationsForCode(languageCode);
    if (!code)
        return l10n.unknownError();
    if (const auto shared = sharedError(*code, l10n))
        return *shared;
    if (*code == QStringLiteral("pin_required"))
        return l10n.employeesErrorPinRequired();
    if (*code == QStringLiteral("pin_invalid"))
        return l10n.employeesErrorPinInvalid();
    if (*code == QStringLiteral("last_admin"))
        return l10n.employeesErrorLastAdmin();
    return *code;
}

QString pageError(const std::optional<QString>& code, const QString& languageCode)
{
    const AppLocalizations& l10n = localizationsForCode(languageCode);
    if (!code)
        return l10n.unknownError();
    if (const auto shared = sharedError(*code, l10n))
        return *shared;
    if (*code == QStringLiteral("user_not_found"))
        return l10n.employeesErrorUserNotFound();
    if (*code == QStringLiteral("cannot_delete_last_admin"))
        return l10n.employeesErrorLastAdmin();
    return l10n.unknownError();
}

} // namespace EmployeeTexts

} // namespace varnek
