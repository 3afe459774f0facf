#include "features/employees/domain/employee_texts.h"

#include <QSet>

#include "core/l10n/current_language.h"
#include "features/employees/domain/permission_pages.h"

namespace varnek {

namespace {

struct Trilingual
{
    const char* code;
    const char* ar;
    const char* fr;
    const char* en;
};

QString pick(const QString& lang, const Trilingual& text)
{
    return pickLanguageText(lang, QString::fromUtf8(text.ar), QString::fromUtf8(text.fr),
                            QString::fromUtf8(text.en));
}

const Trilingual* find(const Trilingual* begin, const Trilingual* end, const QString& code)
{
    for (const Trilingual* t = begin; t != end; ++t)
        if (code == QLatin1String(t->code))
            return t;
    return nullptr;
}

const Trilingual kRoles[] = {
    {"admin", "مدير عام", "Administrateur", "Admin"},
    {"manager", "مدير", "Manager", "Manager"},
    {"cashier", "كاشير", "Caissier", "Cashier"},
    {"storekeeper", "أمين مخزن", "Magasinier", "Storekeeper"},
    {"staff", "موظف عام", "Employé", "Staff"},
    {"waiter", "نادل", "Serveur", "Waiter"},
    {"kitchen_staff", "موظف مطبخ", "Personnel cuisine", "Kitchen staff"},
    {"kitchen_chef", "شيف رئيسي", "Chef cuisinier", "Head chef"},
};

const Trilingual kGroups[] = {
    {"sales", "نقطة البيع", "Point de vente", "Sales"},
    {"inventory", "المخزون والمشتريات", "Stock & Achats", "Inventory"},
    {"finance", "المالية والتقارير", "Finance & Rapports", "Finance"},
    {"restaurant", "المطعم والمطبخ", "Restaurant & Cuisine", "Restaurant"},
    {"delivery", "التوصيل", "Livraison", "Delivery"},
    {"system", "النظام والإدارة", "Système & Admin", "System"},
};

// Messages both screens give the same way.
const Trilingual kSharedErrors[] = {
    {"username_required", "اسم المستخدم مطلوب", "Le nom d'utilisateur est requis",
     "Username is required"},
    {"username_too_short", "يجب أن يتكون اسم المستخدم من 3 أحرف على الأقل",
     "Le nom d'utilisateur doit comporter au moins 3 caractères",
     "Username must be at least 3 characters"},
    {"password_too_short", "يجب أن تتكون كلمة السر من 4 أحرف على الأقل",
     "Le mot de passe doit comporter au moins 4 caractères",
     "Password must be at least 4 characters"},
    {"username_already_exists", "A user with this username already exists",
     "A user with this username already exists", "A user with this username already exists"},
    {"forbidden_admin_action", "فقط المدير العام (admin) يقدر يدبّر حسابات admin.",
     "Seul un admin peut gérer un compte admin.", "Only an admin can manage admin accounts."},
};

const Trilingual kLastAdmin = {"", "لا يمكن حذف أو تعطيل آخر مسؤول",
                               "Impossible de supprimer ou désactiver le dernier administrateur",
                               "Can't delete or deactivate the last admin"};

const Trilingual kUnknownError = {"", "خطأ غير معروف", "Erreur inconnue", "Unknown error"};

std::optional<QString> sharedError(const QString& code, const QString& lang)
{
    if (const Trilingual* t = find(std::begin(kSharedErrors), std::end(kSharedErrors), code))
        return pick(lang, *t);
    return std::nullopt;
}

} // namespace

namespace EmployeeTexts {

QString roleLabel(const QString& role, const QString& languageCode)
{
    const Trilingual* t = find(std::begin(kRoles), std::end(kRoles), role);
    return t ? pick(languageCode, *t) : role;
}

QString pageGroupLabel(PageGroup group, const QString& languageCode)
{
    const Trilingual* t = find(std::begin(kGroups), std::end(kGroups), PageGroups::code(group));
    return t ? pick(languageCode, *t) : PageGroups::code(group);
}

QString accessSummary(const QString& allowedPages, const QString& languageCode)
{
    const QStringList keys = PermissionPages::parse(allowedPages);
    const QStringList& full = PermissionPages::fullAccessKeys();
    if (QSet<QString>(keys.begin(), keys.end()) == QSet<QString>(full.begin(), full.end())
        && keys.size() == full.size())
        return pickLanguageText(languageCode, QStringLiteral("صلاحية كاملة"),
                                QStringLiteral("Accès complet"), QStringLiteral("Full access"));
    const qsizetype n = keys.size();
    // The plural category "one": 1 in Arabic and English, 0 and 1 in French.
    const bool one = languageCode == QStringLiteral("fr") ? n <= 1 : n == 1;
    const QString unit = one ? pickLanguageText(languageCode, QStringLiteral(" صفحة"),
                                                QStringLiteral(" page"), QStringLiteral(" page"))
                             : pickLanguageText(languageCode, QStringLiteral(" صفحات"),
                                                QStringLiteral(" pages"), QStringLiteral(" pages"));
    return QString::number(n) + unit;
}

QString formError(const std::optional<QString>& code, const QString& languageCode)
{
    if (!code)
        return pick(languageCode, kUnknownError);
    if (const auto shared = sharedError(*code, languageCode))
        return *shared;
    if (*code == QStringLiteral("pin_required"))
        return QStringLiteral("PIN is required for this user");
    if (*code == QStringLiteral("pin_invalid"))
        return QStringLiteral("PIN must be exactly 4 digits");
    if (*code == QStringLiteral("last_admin"))
        return pick(languageCode, kLastAdmin);
    return *code;
}

QString pageError(const std::optional<QString>& code, const QString& languageCode)
{
    if (!code)
        return pick(languageCode, kUnknownError);
    if (const auto shared = sharedError(*code, languageCode))
        return *shared;
    if (*code == QStringLiteral("user_not_found"))
        return QStringLiteral("User not found");
    if (*code == QStringLiteral("cannot_delete_last_admin"))
        return pick(languageCode, kLastAdmin);
    return pick(languageCode, kUnknownError);
}

} // namespace EmployeeTexts

} // namespace varnek
