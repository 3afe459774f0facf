#include <gtest/gtest.h>

#include <QRegularExpression>

#include "core/utils/deterministic_uuid.h"

namespace varnek {
namespace {

TEST(DeterministicUuidTest, MatchesTheStandardVersion5Vector)
{
    // The DNS namespace and "python.org", as published for name-based UUIDs.
    EXPECT_EQ(nameBasedUuidV5(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8"),
                              QStringLiteral("python.org")),
              QStringLiteral("886313e1-3b8a-5372-9b90-0c9aee199e5d"));
}

TEST(DeterministicUuidTest, StableLowercaseAndDistinct)
{
    const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QStringList seeds = {QStringLiteral("abc"),
                               QStringLiteral("abd"),
                               QString(),
                               QStringLiteral("batch:legacy:p42"),
                               QStringLiteral("credit:0f1e:refund:1"),
                               QStringLiteral("رصيد")};
    QSet<QString> ids;
    for (const QString& seed : seeds) {
        const QString id = deterministicUuid(seed);
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        EXPECT_EQ(id, deterministicUuid(QString(seed))) << "same seed, same id";
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), seeds.size());
    EXPECT_NE(deterministicUuid(QStringLiteral("abc")), deterministicUuid(QStringLiteral("abd")));
    // Fixed for ever: another device (or a later version) must derive the same id.
    EXPECT_EQ(
        deterministicUuid(QStringLiteral("abc")),
        nameBasedUuidV5(QString::fromLatin1(kDeterministicUuidNamespace), QStringLiteral("abc")));
}

TEST(DeterministicUuidTest, SurrogatePairsAndLoneSurrogates)
{
    // U+1F600 as its two UTF-16 halves hashes as the one character it is (UTF-8 F0 9F 98 80).
    const QString pair = QString::fromUtf16(u"x\U0001F600");
    EXPECT_EQ(nameBasedUuidV5(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8"), pair),
              nameBasedUuidV5(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8"),
                              QString::fromUtf8("x\xF0\x9F\x98\x80")));
    // Two different lone halves must not collapse into one replacement character.
    const QString loneHigh = QString(QChar(0xD83D)) + QLatin1Char('a');
    const QString loneLow = QString(QChar(0xDE00)) + QLatin1Char('a');
    EXPECT_NE(deterministicUuid(loneHigh), deterministicUuid(loneLow));
    EXPECT_NE(deterministicUuid(pair), deterministicUuid(pair.left(2)));
}

} // namespace
} // namespace varnek
