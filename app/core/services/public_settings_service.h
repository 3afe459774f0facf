#pragma once

// The vendor's public settings (today only the support WhatsApp number), fetched from the
// vendor API and kept for six hours. Nothing here ever fails outward: network trouble gives
// the last settings, however old, or none.

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace varnek {

class HttpClient;

struct VendorApiOptions
{
    // The maker's API host; "/api/v1" is added below it. A setting of the installation: with
    // none, nothing is asked of any server and callers get their neutral results.
    QUrl baseUrl;
    // Sent as X-App-Version; empty takes the running program's version.
    QString appVersion;
    // For connecting and for every pause while receiving.
    std::chrono::milliseconds timeout{30'000};
};

class PublicSettingsService
{
public:
    static constexpr std::chrono::hours kCacheLifetime{6};
    // No number is built in yet: without the settings the chat link lets WhatsApp ask.
    static inline const QString kBuiltInSupportNumber = QString();

    // Cached settings younger than six hours, else fetched ones, else the stale or empty
    // map. Never throws.
    static QCoro::Task<QJsonObject> getSettings();
    // `whatsapp_number` when it is a non-empty text, otherwise the built-in number.
    static QCoro::Task<QString> getWhatsAppNumber();

    // Points the service at another API (tests, a maker's staging host); drops the client
    // and the cached settings.
    static void configure(VendorApiOptions options);
    static void resetForTesting();

    // The version sent as X-App-Version: the program's version without its build number.
    static QString runningAppVersion();

private:
    static HttpClient& _client();
};

} // namespace varnek
