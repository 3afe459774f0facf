#pragma once

// The catalogue a printed document speaks: the shop's invoice language when it is one of
// ours, otherwise the screen's.

#include <QString>

#include <optional>

namespace varnek {

class AppLocalizations;
struct BusinessSetting;

// `invoiceLanguage` trimmed; "ar", "fr" or "en" gives that catalogue, anything else (absent,
// blank, "de", ...) gives `fallback`. Never fails.
const AppLocalizations& resolveInvoiceLocalizations(const std::optional<QString>& invoiceLanguage,
                                                    const AppLocalizations& fallback);
const AppLocalizations& resolveInvoiceLocalizations(const BusinessSetting& businessSettings,
                                                    const AppLocalizations& fallback);

} // namespace varnek
