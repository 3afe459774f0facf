#include "core/l10n/invoice_locale.h"

#include "core/database/tables/business_settings_table.h"
#include "core/l10n/app_localizations.h"

namespace varnek {

const AppLocalizations& resolveInvoiceLocalizations(const std::optional<QString>& invoiceLanguage,
                                                    const AppLocalizations& fallback)
{
    if (!invoiceLanguage)
        return fallback;
    const QString code = invoiceLanguage->trimmed();
    if (code == QLatin1String("ar") || code == QLatin1String("fr") || code == QLatin1String("en"))
        return lookupAppLocalizations(code);
    return fallback;
}

const AppLocalizations& resolveInvoiceLocalizations(const BusinessSetting& businessSettings,
                                                    const AppLocalizations& fallback)
{
    return resolveInvoiceLocalizations(businessSettings.invoiceLanguage, fallback);
}

} // namespace varnek
