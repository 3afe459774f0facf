#pragma once

// The app's one update service, built over the installation's preferences, its secrets
// store, the device identity and the dialogs shown over the root view. It asks the maker's
// API only once the installation has been given that API's address.

#include <QUrl>

#include <memory>

#include "platform/provider_container.h"

namespace varnek {

class Preferences;
class UpdateService;

// The preference that holds the maker's API host (for example "https://api.example.ma").
inline constexpr const char* kVendorApiBaseUrlKey = "vendor_api_base_url";

// The maker's API host this installation uses; empty (no server is asked) until set, or
// when the stored text is not an http(s) address.
QUrl vendorApiBaseUrl(const Preferences* preferences);

// Points every client of the maker's API that is configured once per process (the public
// settings) at the stored host.
void applyVendorApiSetting(const Preferences* preferences);

extern const Provider<std::shared_ptr<UpdateService>> updateServiceProvider;

} // namespace varnek
