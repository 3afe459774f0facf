#include "core/services/update_notifications.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include "core/services/update_service.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "platform/http_client.h"
#include "platform/preferences.h"

namespace varnek {

namespace {

const QString kDefaultSummary = QStringLiteral("تحديث تلقائي للنظام");

std::optional<QDateTime> parseDate(const QJsonValue& value)
{
    QString text = value.isString() ? value.toString() : value.toVariant().toString();
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(text, Qt::ISODate);
    if (!when.isValid())
        return std::nullopt;
    return when;
}

} // namespace

QString UpdateHistoryEntry::fullVersion() const
{
    return buildNumber.isEmpty() ? version : version + QLatin1Char('+') + buildNumber;
}

QJsonObject UpdateHistoryEntry::toJson() const
{
    return {
        {QStringLiteral("version"), version},
        {QStringLiteral("buildNumber"), buildNumber},
        {QStringLiteral("installedAt"), installedAt.toString(Qt::ISODateWithMs)},
        {QStringLiteral("summary"), summary},
    };
}

std::optional<UpdateHistoryEntry> UpdateHistoryEntry::fromJson(const QJsonObject& json)
{
    const auto text = [&json](const QString& key,
                              const QString& fallback) -> std::optional<QString> {
        const QJsonValue value = json.value(key);
        if (value.isUndefined() || value.isNull())
            return fallback;
        if (!value.isString())
            return std::nullopt;
        return value.toString();
    };
    const auto version = text(QStringLiteral("version"), QString());
    const auto build = text(QStringLiteral("buildNumber"), QString());
    const auto installed = text(QStringLiteral("installedAt"), QString());
    const auto summary = text(QStringLiteral("summary"), kDefaultSummary);
    if (!version || !build || !installed || !summary)
        return std::nullopt;
    UpdateHistoryEntry entry;
    entry.version = *version;
    entry.buildNumber = *build;
    entry.installedAt = parseDate(*installed).value_or(Clock::current().now());
    entry.summary = *summary;
    return entry;
}

UpdateNotificationsNotifier::UpdateNotificationsNotifier(UpdateNotificationsOptions options)
    : m_options(std::move(options))
{
    HttpClientOptions http;
    QUrl base = m_options.vendorBaseUrl;
    QString path = base.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    base.setPath(path + QStringLiteral("/api/v1"));
    http.baseUrl = base;
    // Qt has one limit for a stalled transfer; the shorter connect limit has no counterpart.
    http.transferTimeout = m_options.receiveTimeout;
    http.maxResponseBytes = 1024 * 1024;
    m_http = std::make_unique<HttpClient>(http);
    runDetached(QStringLiteral("update_notifications#init"), _init());
}

UpdateNotificationsNotifier::~UpdateNotificationsNotifier() = default;

QCoro::Task<void> UpdateNotificationsNotifier::_init()
{
    QPointer<UpdateNotificationsNotifier> self(this);
    Preferences* prefs = m_options.preferences;
    const QString version = m_options.version.trimmed();
    const QString build = m_options.buildNumber.trimmed();
    const QString full = build.isEmpty() ? version : version + QLatin1Char('+') + build;

    QList<UpdateHistoryEntry> history;
    const QString stored = prefs->getString(kHistoryKey).value_or(QString());
    if (!stored.isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8());
        if (document.isArray()) {
            for (const QJsonValue& element : document.array()) {
                if (!element.isObject())
                    continue;
                const auto entry = UpdateHistoryEntry::fromJson(element.toObject());
                if (!entry)
                    break;
                history.append(*entry);
            }
        }
    }
    bool unread = prefs->getBool(kUnreadKey).value_or(false);
    const QString lastSeen = prefs->getString(kLastSeenKey).value_or(QString());

    if (!full.isEmpty() && full != lastSeen) {
        UpdateHistoryEntry entry;
        entry.version = version;
        entry.buildNumber = build;
        entry.installedAt = Clock::current().now();
        entry.summary = lastSeen.isEmpty() ? QStringLiteral("الإصدار المثبّت حالياً على الجهاز")
                                           : QStringLiteral("تم التحديث تلقائياً من v") + lastSeen
                                                 + QStringLiteral(" إلى v") + full;
        history.prepend(entry);
        while (history.size() > kMaxHistory)
            history.removeLast();
        QJsonArray array;
        for (const UpdateHistoryEntry& e : history)
            array.append(e.toJson());
        const bool ok = prefs->setString(kHistoryKey, QString::fromUtf8(QJsonDocument(array).toJson(
                                                          QJsonDocument::Compact)))
                        && prefs->setString(kLastSeenKey, full) && prefs->setBool(kUnreadKey, true);
        if (!ok) {
            qDebug().noquote()
                << "[UpdateNotifications] init error: the preferences could not be written";
        } else {
            unread = true;
        }
    }

    update([&](UpdateNotificationsState s) {
        s.currentVersion = version;
        s.currentBuild = build;
        if (!history.isEmpty())
            s.lastInstalledAt = history.first().installedAt;
        s.hasUnread = unread;
        s.history = history;
        return s;
    });
    co_await checkForUpdates();
    if (self)
        Q_EMIT initialised();
}

QCoro::Task<void> UpdateNotificationsNotifier::checkForUpdates()
{
    if (state().isChecking)
        co_return;
    QPointer<UpdateNotificationsNotifier> self(this);
    update([](UpdateNotificationsState s) {
        s.isChecking = true;
        return s;
    });

    HttpRequest request = HttpRequest::get(QStringLiteral("/downloads"));
    request.addQuery(QStringLiteral("_t"),
                     QString::number(Clock::current().now().toMSecsSinceEpoch()));
    const HttpResult result = co_await m_http->send(std::move(request));
    if (!self)
        co_return;
    const QDateTime now = Clock::current().now();
    QString error;
    if (!result.hasResponse())
        error = result.error().message;
    else if (!result.isSuccess())
        error = QStringLiteral("HTTP status %1").arg(result.response().statusCode);

    const std::optional<QJsonObject> reply = error.isEmpty() ? result.response().jsonObject()
                                                             : std::nullopt;
    const QJsonValue data = reply ? reply->value(QStringLiteral("data")) : QJsonValue();
    const QJsonValue windows = data.isObject() ? data.toObject().value(QStringLiteral("windows"))
                                               : QJsonValue();
    if (reply && reply->value(QStringLiteral("success")) == QJsonValue(true)
        && windows.isObject()) {
        const QJsonObject w = windows.toObject();
        // A field of the wrong type is a failed lookup, as the vendor's own client treats it.
        const auto text = [&w, &error](const QString& key) -> std::optional<QString> {
            const QJsonValue value = w.value(key);
            if (value.isUndefined() || value.isNull())
                return std::nullopt;
            if (!value.isString()) {
                error = QStringLiteral("%1 is not text").arg(key);
                return std::nullopt;
            }
            return value.toString();
        };
        const QString version = text(QStringLiteral("version")).value_or(QString()).trimmed();
        std::optional<QString> url = text(QStringLiteral("download_url"));
        if (!url)
            url = text(QStringLiteral("store_url"));
        const auto size = text(QStringLiteral("file_size_formatted"));
        const auto changelog = text(QStringLiteral("changelog"));
        const auto released = parseDate(w.value(QStringLiteral("released_at")));
        if (error.isEmpty()) {
            update([&](UpdateNotificationsState s) {
                const bool isNew = !version.isEmpty() && !s.currentVersion.isEmpty()
                                   && compareVersions(version, s.currentVersion) == 1;
                if (!version.isEmpty())
                    s.latestRemoteVersion = version;
                if (released)
                    s.latestRemoteDate = released;
                if (size)
                    s.latestRemoteSize = size;
                if (changelog)
                    s.latestRemoteChangelog = changelog;
                if (url)
                    s.latestRemoteUrl = url;
                s.hasNewUpdate = isNew;
                s.hasUnread = s.hasUnread || isNew;
                s.lastCheckedAt = now;
                s.isChecking = false;
                return s;
            });
            co_return;
        }
    }
    if (!error.isEmpty())
        qDebug().noquote() << "[UpdateNotifications] checkForUpdates error: " + error;
    update([&](UpdateNotificationsState s) {
        s.isChecking = false;
        s.lastCheckedAt = now;
        return s;
    });
}

QCoro::Task<void> UpdateNotificationsNotifier::markAllRead()
{
    if (!state().hasUnread)
        co_return;
    update([](UpdateNotificationsState s) {
        s.hasUnread = false;
        return s;
    });
    if (!m_options.preferences->setBool(kUnreadKey, false))
        qDebug() << "[UpdateNotifications] could not store the read mark";
}

int UpdateNotificationsNotifier::compareVersions(const QString& a, const QString& b)
{
    return UpdateService::_compareVersions(a, b);
}

} // namespace varnek
