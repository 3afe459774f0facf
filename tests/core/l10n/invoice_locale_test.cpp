#include <gtest/gtest.h>

#include "core/database/tables/business_settings_table.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/invoice_locale.h"

namespace varnek {
namespace {

struct InvoiceLanguageCase
{
    std::optional<QString> setting;
    const char* expected; // the catalogue's localeName; nullptr: the screen's own catalogue
};

class InvoiceLocaleTest : public ::testing::TestWithParam<InvoiceLanguageCase>
{};

TEST_P(InvoiceLocaleTest, UsesTheSettingOrFallsBackToTheScreen)
{
    const AppLocalizationsAr screen;
    BusinessSetting row;
    row.invoiceLanguage = GetParam().setting;
    const AppLocalizations& fromRow = resolveInvoiceLocalizations(row, screen);
    const AppLocalizations& fromText = resolveInvoiceLocalizations(GetParam().setting, screen);
    EXPECT_EQ(&fromRow, &fromText);
    if (GetParam().expected)
        EXPECT_EQ(fromRow.localeName, QLatin1String(GetParam().expected));
    else
        EXPECT_EQ(&fromRow, &screen);
}

INSTANTIATE_TEST_SUITE_P(Settings, InvoiceLocaleTest,
                         ::testing::Values(InvoiceLanguageCase{QStringLiteral(" fr "), "fr"},
                                           InvoiceLanguageCase{QStringLiteral("en"), "en"},
                                           InvoiceLanguageCase{QStringLiteral("ar"), "ar"},
                                           InvoiceLanguageCase{QStringLiteral("de"), nullptr},
                                           InvoiceLanguageCase{QStringLiteral("fr_FR"), nullptr},
                                           InvoiceLanguageCase{QStringLiteral(""), nullptr},
                                           InvoiceLanguageCase{QStringLiteral("   "), nullptr},
                                           InvoiceLanguageCase{std::nullopt, nullptr}));

} // namespace
} // namespace varnek
