#pragma once

// The texts of the employees screens that depend on data: role and page-group labels, the
// access summary of an account and the messages of refusal codes, in the three languages.

#include <QString>

#include <optional>

#include "core/auth/permission_catalog.h"

namespace varnek {

namespace EmployeeTexts {

// The role list's label; a code without a label is shown as itself.
QString roleLabel(const QString& role, const QString& languageCode);
QString pageGroupLabel(PageGroup group, const QString& languageCode);
// "Full access" for exactly the fifteen full-access keys, else "3 pages" / "1 page".
QString accessSummary(const QString& allowedPages, const QString& languageCode);
// The form's message for a refusal: an unknown code is shown as itself.
QString formError(const std::optional<QString>& code, const QString& languageCode);
// The page's message for a refusal: an unknown code gives "Unknown error".
QString pageError(const std::optional<QString>& code, const QString& languageCode);

} // namespace EmployeeTexts

} // namespace varnek
