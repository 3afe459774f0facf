#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include "core/services/update_notifications.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "support/loopback_http_server.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

using testing::CannedReply;
using testing::LoopbackHttpServer;
using testing::ReceivedRequest;
using Notifier = UpdateNotificationsNotifier;

const QString kFirstInstall = QStringLiteral("الإصدار المثبّت حالياً على الجهاز");

class UpdateNotificationsTest : public ::testing::Test
{
protected:
    UpdateNotificationsTest()
        : clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0))), scopedClock(clock),
          prefs(QDir(folders.root()).filePath(QStringLiteral("prefs.json")))
    {
        server.on("GET", "/api/v1/downloads", [this](const ReceivedRequest&) { return downloads; });
    }

    // Starts a notifier for this version and waits for its first lookup to end.
    std::unique_ptr<Notifier> startAs(const QString& version, const QString& build)
    {
        UpdateNotificationsOptions options;
        options.vendorBaseUrl = server.url();
        options.version = version;
        options.buildNumber = build;
        options.preferences = &prefs;
        auto notifier = std::make_unique<Notifier>(options);
        EXPECT_TRUE(testing::waitUntil([&] {
            return notifier->state().lastCheckedAt.has_value() && !notifier->state().isChecking;
        }));
        return notifier;
    }

    static CannedReply published(const QString& version)
    {
        const QJsonObject windows{
            {QStringLiteral("version"), version},
            {QStringLiteral("store_url"), QStringLiteral("https://vendor.example/store")},
            {QStringLiteral("file_size_formatted"), QStringLiteral("84.2 MB")},
            {QStringLiteral("changelog"), QStringLiteral("Faster printing")},
            {QStringLiteral("released_at"), QStringLiteral("2026-02-20T08:00:00Z")}};
        const QJsonObject body{
            {QStringLiteral("success"), true},
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("windows"), windows}}}};
        return CannedReply::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    QJsonArray storedHistory() const
    {
        return QJsonDocument::fromJson(
                   prefs.getString(Notifier::kHistoryKey).value_or(QString()).toUtf8())
            .array();
    }

    testing::TempFolders folders;
    FixedClock clock;
    ScopedClock scopedClock;
    Preferences prefs;
    LoopbackHttpServer server;
    CannedReply downloads = CannedReply::json(200, R"({"success":false})");
};

TEST_F(UpdateNotificationsTest, RecordsTheFirstInstallAndEachNewBuild)
{
    {
        const auto notifier = startAs(QStringLiteral(" 3.4.0 "), QStringLiteral("12"));
        const UpdateNotificationsState& s = notifier->state();
        EXPECT_EQ(s.currentVersion, QStringLiteral("3.4.0"));
        EXPECT_EQ(s.currentBuild, QStringLiteral("12"));
        ASSERT_EQ(s.history.size(), 1);
        EXPECT_EQ(s.history.first().summary, kFirstInstall);
        EXPECT_EQ(s.history.first().installedAt, clock.now());
        EXPECT_EQ(s.lastInstalledAt, clock.now());
        EXPECT_TRUE(s.hasUnread);
        EXPECT_EQ(prefs.getString(Notifier::kLastSeenKey), QStringLiteral("3.4.0+12"));
        EXPECT_EQ(prefs.getBool(Notifier::kUnreadKey), true);
        QCoro::waitFor(notifier->markAllRead());
        EXPECT_FALSE(notifier->state().hasUnread);
        EXPECT_EQ(prefs.getBool(Notifier::kUnreadKey), false);
    }
    clock.advanceMs(3'600'000);
    {
        const auto notifier = startAs(QStringLiteral("3.4.0"), QStringLiteral("13"));
        const UpdateNotificationsState& s = notifier->state();
        ASSERT_EQ(s.history.size(), 2);
        EXPECT_EQ(s.history.first().summary,
                  QStringLiteral("تم التحديث تلقائياً من v3.4.0+12 إلى v3.4.0+13"));
        EXPECT_EQ(s.history.first().fullVersion(), QStringLiteral("3.4.0+13"));
        EXPECT_EQ(s.history.last().summary, kFirstInstall);
        EXPECT_TRUE(s.hasUnread);
        QCoro::waitFor(notifier->markAllRead());
    }
    {
        // Unchanged: nothing recorded, and the stored (cleared) mark stays.
        const auto notifier = startAs(QStringLiteral("3.4.0"), QStringLiteral("13"));
        EXPECT_EQ(notifier->state().history.size(), 2);
        EXPECT_FALSE(notifier->state().hasUnread);
        EXPECT_EQ(storedHistory().size(), 2);
    }
    {
        // No build number: the version alone is the full version.
        const auto notifier = startAs(QStringLiteral("3.5.0"), QString());
        EXPECT_EQ(prefs.getString(Notifier::kLastSeenKey), QStringLiteral("3.5.0"));
        EXPECT_EQ(notifier->state().history.first().summary,
                  QStringLiteral("تم التحديث تلقائياً من v3.4.0+13 إلى v3.5.0"));
    }
}

TEST_F(UpdateNotificationsTest, KeepsTheTwentyNewestEntries)
{
    QJsonArray old;
    for (int i = 20; i >= 1; --i)
        old.append(UpdateHistoryEntry{QStringLiteral("3.0.%1").arg(i), QString(), clock.now(),
                                      QStringLiteral("s")}
                       .toJson());
    ASSERT_TRUE(
        prefs.setString(Notifier::kHistoryKey, QString::fromUtf8(QJsonDocument(old).toJson())));
    ASSERT_TRUE(prefs.setString(Notifier::kLastSeenKey, QStringLiteral("3.0.20")));
    const auto notifier = startAs(QStringLiteral("3.1.0"), QString());
    const QList<UpdateHistoryEntry>& history = notifier->state().history;
    ASSERT_EQ(history.size(), 20);
    EXPECT_EQ(history.first().version, QStringLiteral("3.1.0"));
    EXPECT_EQ(history.last().version, QStringLiteral("3.0.2"));
    EXPECT_EQ(storedHistory().size(), 20);
}

TEST_F(UpdateNotificationsTest, ReadsDamagedHistoryAsFarAsItGoes)
{
    const struct
    {
        const char* stored;
        QStringList versions;
    } cases[] = {
        {"not json", {}},
        {R"({"version":"1"})", {}},
        {R"([1, {"version":"3.0.1","installedAt":"2026-01-05T10:00:00.000"}, {"version":"3.0.0","buildNumber":7}, {"version":"2.9"}])",
         {QStringLiteral("3.0.1")}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(prefs.setString(Notifier::kHistoryKey, QString::fromUtf8(c.stored)));
        ASSERT_TRUE(prefs.setString(Notifier::kLastSeenKey, QStringLiteral("3.0.1")));
        const auto notifier = startAs(QStringLiteral("3.0.1"), QString());
        QStringList versions;
        for (const UpdateHistoryEntry& e : notifier->state().history)
            versions.append(e.version);
        EXPECT_EQ(versions, c.versions) << c.stored;
        // Unreadable text is left as it is until a new version is recorded.
        EXPECT_EQ(prefs.getString(Notifier::kHistoryKey), QString::fromUtf8(c.stored));
    }
    const auto entry = UpdateHistoryEntry::fromJson(
        QJsonObject{{QStringLiteral("installedAt"), QStringLiteral("soon")}});
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->installedAt, clock.now());
    EXPECT_EQ(entry->summary, QStringLiteral("تحديث تلقائي للنظام"));
}

TEST_F(UpdateNotificationsTest, LooksUpThePublishedVersionWithoutVendorHeaders)
{
    downloads = published(QStringLiteral("3.5.0"));
    const auto notifier = startAs(QStringLiteral("3.4.0"), QStringLiteral("12"));
    QCoro::waitFor(notifier->markAllRead());
    QCoro::waitFor(notifier->checkForUpdates());
    const UpdateNotificationsState& s = notifier->state();
    EXPECT_TRUE(s.hasNewUpdate);
    EXPECT_TRUE(s.hasUnread); // set again by the lookup, in the state only
    EXPECT_EQ(prefs.getBool(Notifier::kUnreadKey), false);
    EXPECT_EQ(s.latestRemoteVersion, QStringLiteral("3.5.0"));
    EXPECT_EQ(s.latestRemoteUrl, QStringLiteral("https://vendor.example/store"));
    EXPECT_EQ(s.latestRemoteSize, QStringLiteral("84.2 MB"));
    EXPECT_EQ(s.latestRemoteChangelog, QStringLiteral("Faster printing"));
    EXPECT_EQ(s.latestRemoteDate, QDateTime(QDate(2026, 2, 20), QTime(8, 0), Qt::UTC));

    const ReceivedRequest request = server.requests().last();
    EXPECT_EQ(request.path(), "/api/v1/downloads");
    EXPECT_FALSE(request.hasHeader("X-Bundle-Id"));
    EXPECT_FALSE(request.hasHeader("X-App-Version"));
    EXPECT_EQ(request.queryItems(),
              (QList<std::pair<QString, QString>>{
                  {QStringLiteral("_t"), QString::number(clock.now().toMSecsSinceEpoch())}}));

    // An empty published version keeps what was known; a failed lookup keeps it too.
    downloads = published(QString());
    clock.advanceMs(1000);
    QCoro::waitFor(notifier->checkForUpdates());
    EXPECT_EQ(notifier->state().latestRemoteVersion, QStringLiteral("3.5.0"));
    EXPECT_FALSE(notifier->state().hasNewUpdate);
    downloads = CannedReply::json(500, "{}");
    clock.advanceMs(1000);
    QCoro::waitFor(notifier->checkForUpdates());
    EXPECT_EQ(notifier->state().latestRemoteVersion, QStringLiteral("3.5.0"));
    EXPECT_EQ(notifier->state().lastCheckedAt, clock.now());
    EXPECT_FALSE(notifier->state().isChecking);
}

TEST_F(UpdateNotificationsTest, UnusableRepliesOnlyStampTheLookup)
{
    const char* replies[] = {
        R"({"success":false,"data":{"windows":{"version":"9.0.0"}}})",
        R"({"success":true,"data":{"windows":"9.0.0"}})",
        R"({"success":true,"data":{"windows":{"version":9}}})",
        R"([1,2])",
    };
    ASSERT_TRUE(prefs.setString(Notifier::kLastSeenKey, QStringLiteral("3.4.0")));
    for (const char* reply : replies) {
        downloads = CannedReply::json(200, reply);
        const auto notifier = startAs(QStringLiteral("3.4.0"), QString());
        EXPECT_FALSE(notifier->state().latestRemoteVersion.has_value()) << reply;
        EXPECT_FALSE(notifier->state().hasNewUpdate) << reply;
        EXPECT_FALSE(notifier->state().hasUnread) << reply;
        EXPECT_EQ(notifier->state().lastCheckedAt, clock.now()) << reply;
    }
}

TEST(UpdateNotificationsVersionTest, ComparesLikeTheUpdateChecker)
{
    EXPECT_EQ(UpdateNotificationsNotifier::compareVersions(QStringLiteral("3.5.0"),
                                                           QStringLiteral("3.4.9")),
              1);
    EXPECT_EQ(UpdateNotificationsNotifier::compareVersions(QStringLiteral("3.4"),
                                                           QStringLiteral("3.4.0+2")),
              0);
    EXPECT_EQ(UpdateNotificationsNotifier::compareVersions(QStringLiteral("3.4.0"),
                                                           QStringLiteral("3.10")),
              -1);
}

} // namespace
} // namespace varnek
