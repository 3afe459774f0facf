// Stored password and PIN forms: the published PBKDF2 vectors, the current form, the two
// old password forms and the old PIN form, and the stored values that must never verify.
#include <gtest/gtest.h>

#include "core/security/password_hasher.h"
#include "support/task_result.h"

namespace varnek {
namespace {

QString pbkdf2Value(int iterations, const QString& password, const QByteArray& salt,
                    const QString& scheme = QStringLiteral("pbkdf2-sha256"))
{
    const QByteArray key = PasswordHasher::pbkdf2(password.toUtf8(), salt, iterations);
    return scheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
           + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$')
           + QString::fromLatin1(key.toBase64());
}

TEST(PasswordHasherVectorsTest, Pbkdf2HmacSha256MatchesThePublishedVectors)
{
    // RFC 7914, section 11.
    EXPECT_EQ(PasswordHasher::pbkdf2("passwd", "salt", 1, 64).toHex(),
              QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    EXPECT_EQ(PasswordHasher::pbkdf2("Password", "NaCl", 80000, 64).toHex(),
              QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"));
    // The stored form at the written count, checked against an independent implementation.
    EXPECT_TRUE(
        PasswordHasher::verify(QStringLiteral("secret"),
                               QStringLiteral("pbkdf2-sha256$120000$MDEyMzQ1Njc4OWFiY2RlZg==$kfY/"
                                              "P7BwI/EU06GjY/smXd9IKgbhqj250By0SPfeSso="),
                               std::nullopt));
}

TEST(PasswordHasherFormsTest, NewHashesAreSaltedAndVerify)
{
    const QString first = PasswordHasher::hashPbkdf2(QStringLiteral("pässwörd"));
    const QString second = PasswordHasher::hashPbkdf2(QStringLiteral("pässwörd"));
    EXPECT_NE(first, second);
    for (const QString& stored : {first, second}) {
        EXPECT_EQ(stored.size(), 90);
        EXPECT_TRUE(stored.startsWith(QLatin1String("pbkdf2-sha256$120000$")));
        EXPECT_TRUE(PasswordHasher::verify(QStringLiteral("pässwörd"), stored, std::nullopt));
        // The salt column beside a PBKDF2 value is not read.
        EXPECT_TRUE(
            PasswordHasher::verify(QStringLiteral("pässwörd"), stored, QStringLiteral("abc")));
        EXPECT_FALSE(PasswordHasher::verify(QStringLiteral("Pässwörd"), stored, std::nullopt));
        EXPECT_FALSE(PasswordHasher::needsUpgrade(stored));
    }
}

struct StoredCase
{
    const char* name;
    QString password;
    QString stored;
    std::optional<QString> salt;
    bool verifies;
};

class PasswordHasherStoredTest : public ::testing::TestWithParam<StoredCase>
{};

TEST_P(PasswordHasherStoredTest, Verifies)
{
    const StoredCase& c = GetParam();
    EXPECT_EQ(PasswordHasher::verify(c.password, c.stored, c.salt), c.verifies);
}

const QString kUnsalted = QStringLiteral(
    "5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8"); // "password"
const QString kSalted = QStringLiteral(
    "63ebfd2245523cbe124450775957901713bcc82cf7d4f66a3d83217b8c68dc9e"); // "s3l" + "pässword"

INSTANTIATE_TEST_SUITE_P(
    Forms, PasswordHasherStoredTest,
    ::testing::Values(
        StoredCase{"unsaltedNoSalt", "password", kUnsalted, std::nullopt, true},
        StoredCase{"unsaltedEmptySalt", "password", kUnsalted, QString(), true},
        StoredCase{"unsaltedWithSaltComputesSalted", "password", kUnsalted, QStringLiteral("s3l"),
                   false},
        StoredCase{"unsaltedWrongPassword", "Password", kUnsalted, std::nullopt, false},
        StoredCase{"unsaltedUpperCaseDigest", "password", kUnsalted.toUpper(), std::nullopt, false},
        StoredCase{"saltedRightSalt", QStringLiteral("pässword"), kSalted, QStringLiteral("s3l"),
                   true},
        StoredCase{"saltedOtherSalt", QStringLiteral("pässword"), kSalted, QStringLiteral("s3L"),
                   false},
        StoredCase{"saltedNoSalt", QStringLiteral("pässword"), kSalted, std::nullopt, false},
        StoredCase{"empty", "", "", std::nullopt, false},
        StoredCase{"placeholder", "x", "pin-only", std::nullopt, false},
        StoredCase{"count999", "pw", pbkdf2Value(999, "pw", "0123456789abcdef"), std::nullopt,
                   false},
        StoredCase{"count1000", "pw", pbkdf2Value(1000, "pw", "0123456789abcdef"), std::nullopt,
                   true},
        // A row from another device must not make one check take minutes.
        StoredCase{"countAboveTheBound", "pw",
                   QStringLiteral("pbkdf2-sha256$1000001$MDEyMzQ1Njc4OWFiY2RlZg==$kfY/P7BwI/"
                                  "EU06GjY/smXd9IKgbhqj250By0SPfeSso="),
                   std::nullopt, false},
        StoredCase{"countHuge", "pw",
                   QStringLiteral("pbkdf2-sha256$99999999999999999999$MDEyMzQ1Njc4OWFiY2RlZg==$kfY/"
                                  "P7BwI/EU06GjY/smXd9IKgbhqj250By0SPfeSso="),
                   std::nullopt, false},
        StoredCase{"countNotANumber", "secret",
                   QStringLiteral("pbkdf2-sha256$12e4$MDEyMzQ1Njc4OWFiY2RlZg==$kfY/P7BwI/EU06GjY/"
                                  "smXd9IKgbhqj250By0SPfeSso="),
                   std::nullopt, false},
        StoredCase{"fifthField", "pw",
                   pbkdf2Value(1000, "pw", "0123456789abcdef") + QStringLiteral("$x"), std::nullopt,
                   false},
        StoredCase{"schemeInCapitals", "pw",
                   pbkdf2Value(1000, "pw", "0123456789abcdef", QStringLiteral("PBKDF2-SHA256")),
                   std::nullopt, false},
        StoredCase{
            "badBase64", "secret",
            QStringLiteral(
                "pbkdf2-sha256$120000$MDEy*zQ1$kfY/P7BwI/EU06GjY/smXd9IKgbhqj250By0SPfeSso="),
            std::nullopt, false},
        StoredCase{"shortKey", "secret",
                   QStringLiteral("pbkdf2-sha256$120000$MDEyMzQ1Njc4OWFiY2RlZg==$kfY/P7BwI/EU06Gj"),
                   std::nullopt, false}),
    [](const ::testing::TestParamInfo<StoredCase>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

TEST(PasswordHasherFormsTest, OnlyOldNonEmptyFormsNeedAnUpgrade)
{
    EXPECT_FALSE(PasswordHasher::needsUpgrade(QString()));
    EXPECT_FALSE(PasswordHasher::needsUpgrade(QStringLiteral("pbkdf2-sha256$5000$a$b")));
    EXPECT_TRUE(PasswordHasher::needsUpgrade(kUnsalted));
    EXPECT_TRUE(PasswordHasher::needsUpgrade(QStringLiteral("pin-only")));
}

TEST(PasswordHasherPinTest, NewPinsAreSaltedAndOldPinsStillVerify)
{
    const QString stored = PasswordHasher::hashPin(QStringLiteral("1234"));
    EXPECT_TRUE(stored.startsWith(QLatin1String("pbkdf2-sha256$120000$")));
    EXPECT_NE(stored, PasswordHasher::hashPin(QStringLiteral("1234")));
    EXPECT_TRUE(PasswordHasher::verifyPin(QStringLiteral("1234"), stored));
    EXPECT_FALSE(PasswordHasher::verifyPin(QStringLiteral("1235"), stored));
    EXPECT_FALSE(PasswordHasher::pinNeedsUpgrade(stored));

    const QString old = QStringLiteral(
        "a9ba6d24ae403a7bef79883e216f41213fe62136a5d9630c7decbc1394b8a128"); // prefix + "1234"
    EXPECT_TRUE(PasswordHasher::verifyPin(QStringLiteral("1234"), old));
    EXPECT_TRUE(PasswordHasher::pinNeedsUpgrade(old));
    EXPECT_FALSE(PasswordHasher::verifyPin(QStringLiteral("1234"), old.toUpper()));
    EXPECT_FALSE(PasswordHasher::verifyPin(QStringLiteral(" 1234"), old));
    EXPECT_FALSE(PasswordHasher::verifyPin(QStringLiteral("1234 "), stored));
    EXPECT_FALSE(PasswordHasher::verifyPin(QStringLiteral("1234"), QString()));

    // The prefix is the shop's setting: another prefix gives another old digest.
    PasswordHasher::setPinPrefix(QStringLiteral("other:"));
    EXPECT_FALSE(PasswordHasher::verifyPin(QStringLiteral("1234"), old));
    PasswordHasher::setPinPrefix(PasswordHasher::kDefaultPinPrefix);
    EXPECT_TRUE(PasswordHasher::verifyPin(QStringLiteral("1234"), old));
}

TEST(PasswordHasherAsyncTest, TheWorkerPoolGivesTheSameAnswers)
{
    const QString stored = QCoro::waitFor(PasswordHasher::hashPbkdf2Async(QStringLiteral("pw")));
    EXPECT_TRUE(
        QCoro::waitFor(PasswordHasher::verifyAsync(QStringLiteral("pw"), stored, std::nullopt)));
    EXPECT_FALSE(
        QCoro::waitFor(PasswordHasher::verifyAsync(QStringLiteral("pW"), stored, std::nullopt)));
    const QString pin = QCoro::waitFor(PasswordHasher::hashPinAsync(QStringLiteral("0000")));
    EXPECT_TRUE(QCoro::waitFor(PasswordHasher::verifyPinAsync(QStringLiteral("0000"), pin)));
    EXPECT_FALSE(QCoro::waitFor(PasswordHasher::verifyPinAsync(QStringLiteral("0001"), pin)));
}

} // namespace
} // namespace varnek
