#include "core/services/public_settings_service.h"

#include <QCoreApplication>
#include <QDebug>

#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/http_client.h"
#include "varnek_version.h"

namespace varnek {
namespace {

// Process-wide, as the settings are the vendor's and the same for every screen.
struct State
{
    VendorApiOptions options;
    std::optional<QJsonObject> settings;
    QDateTime fetchedAt;
    std::unique_ptr<HttpClient> client;
};

State& state()
{
    static State s;
    return s;
}

void dropClient() { state().client.reset(); }

} // namespace

QString PublicSettingsService::runningAppVersion()
{
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(VARNEK_VERSION_TEXT);
    return version.section(QLatin1Char('+'), 0, 0);
}

HttpClient& PublicSettingsService::_client()
{
    State& s = state();
    if (!s.client) {
        HttpClientOptions options;
        QUrl base = s.options.baseUrl;
        QString path = base.path();
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        base.setPath(path + QStringLiteral("/api/v1"));
        options.baseUrl = base;
        const QString version = s.options.appVersion.isEmpty() ? runningAppVersion()
                                                               : s.options.appVersion;
        options.defaultHeaders = HttpHeaders{
            {"Content-Type", "application/json"},
            {"Accept", "application/json"},
            {"X-App-Version", version.toUtf8()},
            {"X-Bundle-Id", "com.varnek.app"},
        };
        options.transferTimeout = s.options.timeout;
        s.client = std::make_unique<HttpClient>(options);
        // Its network manager must go before the application object does.
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            qAddPostRoutine(&dropClient);
        }
    }
    return *s.client;
}

QCoro::Task<QJsonObject> PublicSettingsService::getSettings()
{
    State& s = state();
    const QDateTime now = Clock::current().now();
    if (s.settings && s.fetchedAt.isValid()
        && s.fetchedAt.msecsTo(now) < std::chrono::milliseconds(kCacheLifetime).count())
        co_return QJsonObject(*s.settings); // a copy: QCoro moves from an lvalue it is given

    if (!s.options.baseUrl.isValid() || s.options.baseUrl.isEmpty()) {
        qDebug().noquote() << "⚠️ [PublicSettings] no vendor API address is set";
        co_return s.settings.value_or(QJsonObject());
    }
    auto reply = _client().get(QStringLiteral("/settings/public"));
    const HttpResult result = co_await std::move(reply);
    std::optional<QJsonObject> body;
    if (result.isSuccess())
        body = result.response().jsonObject();
    if (!body) {
        // The support button still works without them; the cache time stays, so the next
        // call asks again.
        const QString why = !result.hasResponse() ? result.error().message
                            : result.isSuccess()
                                ? QStringLiteral("the answer is not a JSON object")
                                : QStringLiteral("status %1").arg(result.response().statusCode);
        qDebug().noquote() << "⚠️ [PublicSettings] not fetched:" << why;
        co_return state().settings.value_or(QJsonObject());
    }
    const QJsonValue data = body->value(QStringLiteral("data"));
    const QJsonObject settings = data.isObject() ? data.toObject() : *body;
    State& after = state();
    after.settings = settings;
    after.fetchedAt = Clock::current().now();
    co_return settings;
}

QCoro::Task<QString> PublicSettingsService::getWhatsAppNumber()
{
    auto fetching = getSettings();
    const QJsonObject settings = co_await std::move(fetching);
    const QJsonValue number = settings.value(QStringLiteral("whatsapp_number"));
    if (number.isString() && !number.toString().isEmpty())
        co_return number.toString();
    co_return kBuiltInSupportNumber;
}

void PublicSettingsService::configure(VendorApiOptions options)
{
    State& s = state();
    s.options = std::move(options);
    s.client.reset();
    s.settings.reset();
    s.fetchedAt = QDateTime();
}

void PublicSettingsService::resetForTesting() { configure(VendorApiOptions()); }

} // namespace varnek
