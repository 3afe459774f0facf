// The badge map in the secure key store: lookups by exact and case-blind code, moves,
// removal, one map per store, an unreadable map, and the move out of the old preference.
#include <gtest/gtest.h>

#include "core/security/badge_login_service.h"
#include "platform/detached_task.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "support/file_size_limit.h"
#include "support/task_result.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

class BadgeLoginServiceTest : public ::testing::Test
{
protected:
    std::optional<qint64> resolve(const QString& code)
    {
        return QCoro::waitFor(badges.resolveUserId(code));
    }
    void bind(BadgeLoginService& service, const QString& code, qint64 id)
    {
        testing::rethrowFailure(service.bindBadge(code, id));
    }
    std::optional<QString> raw(const QString& storeId)
    {
        return QCoro::waitFor(store->read(BadgeLoginService::secureKeyFor(storeId)));
    }

    std::shared_ptr<MemorySecureStore> store = std::make_shared<MemorySecureStore>();
    BadgeLoginService badges{store, QStringLiteral("pos_tarvel.db")};
};

TEST_F(BadgeLoginServiceTest, ACodeIsFoundTrimmedAndWithoutRegardToCase)
{
    EXPECT_EQ(resolve(QStringLiteral("abc")), std::nullopt);
    bind(badges, QStringLiteral("  card-a7 "), 3);
    EXPECT_EQ(raw(QStringLiteral("pos_tarvel.db")), QStringLiteral("{\"card-a7\":3}"));
    EXPECT_EQ(resolve(QStringLiteral("CARD-A7 ")), 3);
    EXPECT_EQ(resolve(QStringLiteral("   ")), std::nullopt);
    bind(badges, QStringLiteral("   "), 9);
    EXPECT_EQ(raw(QStringLiteral("pos_tarvel.db")), QStringLiteral("{\"card-a7\":3}"));
}

TEST_F(BadgeLoginServiceTest, AnExactMatchWinsOtherwiseTheFirstStored)
{
    // Stored order is not alphabetical order: the map keeps the order of its text.
    QCoro::waitFor(store->write(BadgeLoginService::secureKeyFor(QStringLiteral("pos_tarvel.db")),
                                QStringLiteral("{\"zz\":1,\"Ab\":2,\"aB\":3}")));
    EXPECT_EQ(resolve(QStringLiteral("aB")), 3);
    EXPECT_EQ(resolve(QStringLiteral("ab")), 2);
    EXPECT_EQ(resolve(QStringLiteral("ZZ")), 1);
}

TEST_F(BadgeLoginServiceTest, BindingMovesACodeAndRemovalForgetsIt)
{
    bind(badges, QStringLiteral("one"), 1);
    bind(badges, QStringLiteral("two"), 1);
    bind(badges, QStringLiteral("one"), 2);
    EXPECT_EQ(resolve(QStringLiteral("one")), 2);
    EXPECT_EQ(resolve(QStringLiteral("two")), 1);
    EXPECT_TRUE(QCoro::waitFor(badges.removeBadge(QStringLiteral(" one"))));
    EXPECT_FALSE(QCoro::waitFor(badges.removeBadge(QStringLiteral("one"))));
    EXPECT_EQ(resolve(QStringLiteral("one")), std::nullopt);
    bind(badges, QStringLiteral("three"), 1);
    EXPECT_EQ(QCoro::waitFor(badges.removeBadgesOfUser(1)), 2);
    EXPECT_EQ(raw(QStringLiteral("pos_tarvel.db")), QStringLiteral("{}"));
}

TEST_F(BadgeLoginServiceTest, EachStoreHasItsOwnMap)
{
    BadgeLoginService other{store, QStringLiteral("branch_2.db")};
    bind(badges, QStringLiteral("card"), 4);
    EXPECT_EQ(QCoro::waitFor(other.resolveUserId(QStringLiteral("card"))), std::nullopt);
    bind(other, QStringLiteral("card"), 7);
    EXPECT_EQ(resolve(QStringLiteral("card")), 4);
    EXPECT_EQ(QCoro::waitFor(other.resolveUserId(QStringLiteral("card"))), 7);
}

TEST_F(BadgeLoginServiceTest, AnUnreadableMapIsEmptyAndReplacedByTheNextBinding)
{
    const QString key = BadgeLoginService::secureKeyFor(QStringLiteral("pos_tarvel.db"));
    for (const QString& bad :
         {QStringLiteral("[1,2]"), QStringLiteral("{\"a\":\"1\"}"), QStringLiteral("{nope")}) {
        QCoro::waitFor(store->write(key, bad));
        EXPECT_EQ(resolve(QStringLiteral("a")), std::nullopt) << bad.toStdString();
    }
    QCoro::waitFor(store->write(key, QStringLiteral("{\"a\":5.9}")));
    EXPECT_EQ(resolve(QStringLiteral("a")), 5);
    QCoro::waitFor(store->write(key, QStringLiteral("[1,2]")));
    bind(badges, QStringLiteral("b"), 6);
    EXPECT_EQ(raw(QStringLiteral("pos_tarvel.db")), QStringLiteral("{\"b\":6}"));
}

TEST_F(BadgeLoginServiceTest, AnOldPlainMapMovesIntoTheSecureStore)
{
    testing::TempFolders folders;
    auto prefs = std::make_shared<Preferences>(folders.root() + QStringLiteral("/prefs.json"));
    prefs->setString(BadgeLoginService::kPrefsKey, QStringLiteral("{\"card\":8}"));
    BadgeLoginService service{store, QStringLiteral("pos_tarvel.db"), [prefs] { return prefs; }};
    EXPECT_EQ(QCoro::waitFor(service.resolveUserId(QStringLiteral("card"))), 8);
    EXPECT_FALSE(prefs->contains(BadgeLoginService::kPrefsKey));
    // Gone from the file itself, not only from memory, by the time the lookup answers.
    EXPECT_FALSE(Preferences(prefs->filePath()).contains(BadgeLoginService::kPrefsKey));
    EXPECT_EQ(raw(QStringLiteral("pos_tarvel.db")), QStringLiteral("{\"card\":8}"));
}

// The plain copy's removal cannot reach the file (a full disk until the program ends): that
// is logged, the badge still works, and the next start finishes the move.
TEST_F(BadgeLoginServiceTest, AMoveWhoseRemovalFailedEndsAtTheNextStart)
{
    testing::TempFolders folders;
    const QString path = folders.root() + QStringLiteral("/prefs.json");
    {
        Preferences writer(path);
        ASSERT_TRUE(writer.setString(BadgeLoginService::kPrefsKey, QStringLiteral("{\"card\":8}")));
    }
    QStringList logged;
    setBackgroundErrorKindSink([&logged](const QString&, const QString& source, const QString&) {
        logged.append(source);
    });
    {
        // Declared first, so it still holds while the store writes what it has left.
        testing::FileSizeLimit full(0);
        auto prefs = std::make_shared<Preferences>(path);
        BadgeLoginService service{store, QStringLiteral("pos_tarvel.db"),
                                  [prefs] { return prefs; }};
        EXPECT_EQ(QCoro::waitFor(service.resolveUserId(QStringLiteral("card"))), 8);
        EXPECT_EQ(raw(QStringLiteral("pos_tarvel.db")), QStringLiteral("{\"card\":8}"));
    }
    EXPECT_TRUE(logged.contains(QStringLiteral("prefs/badges/move")))
        << logged.join(u',').toStdString();
    ASSERT_TRUE(Preferences(path).contains(BadgeLoginService::kPrefsKey));

    auto prefs = std::make_shared<Preferences>(path);
    BadgeLoginService service{store, QStringLiteral("pos_tarvel.db"), [prefs] { return prefs; }};
    EXPECT_EQ(QCoro::waitFor(service.resolveUserId(QStringLiteral("card"))), 8);
    EXPECT_FALSE(Preferences(path).contains(BadgeLoginService::kPrefsKey));
    setBackgroundErrorKindSink({});
}

} // namespace
} // namespace varnek
