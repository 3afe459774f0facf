#include <gtest/gtest.h>

#include <QLocale>
#include <QWidget>

#include "core/l10n/app_localizations.h"

namespace varnek {
namespace {

struct CountCase
{
    const char* language;
    qint64 count;
    const char* expected;
};

class AppLocalizationsCountTest : public ::testing::TestWithParam<CountCase>
{};

TEST_P(AppLocalizationsCountTest, DocumentsSelectedCountPicksTheForm)
{
    const CountCase& c = GetParam();
    EXPECT_EQ(
        lookupAppLocalizations(QString::fromLatin1(c.language)).documentsSelectedCount(c.count),
        QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Arabic, AppLocalizationsCountTest,
    ::testing::Values(CountCase{"ar", 0, "0 محدد"}, CountCase{"ar", 1, "محدد واحد"},
                      CountCase{"ar", 2, "محددان"}, CountCase{"ar", 3, "3 محددة"},
                      CountCase{"ar", 10, "10 محددة"}, CountCase{"ar", 11, "11 محدداً"},
                      CountCase{"ar", 99, "99 محدداً"}, CountCase{"ar", 100, "100 محدد"},
                      CountCase{"ar", 101, "101 محدد"}, CountCase{"ar", 102, "102 محدد"},
                      CountCase{"ar", 110, "110 محددة"}, CountCase{"ar", 1011, "1011 محدداً"}));

INSTANTIATE_TEST_SUITE_P(
    FrenchAndEnglish, AppLocalizationsCountTest,
    ::testing::Values(CountCase{"fr", 0, "0 sélectionnés"}, CountCase{"fr", 1, "1 sélectionné"},
                      CountCase{"fr", 2, "2 sélectionnés"}, CountCase{"en", 0, "0 selected"},
                      CountCase{"en", 1, "1 selected"}, CountCase{"en", 1234, "1234 selected"}));

struct WarrantyCase
{
    const char* language;
    const char* unit; // "y", "m" or "d"
    qint64 count;
    const char* expected;
};

class AppLocalizationsWarrantyTest : public ::testing::TestWithParam<WarrantyCase>
{};

TEST_P(AppLocalizationsWarrantyTest, WarrantyCountsPickTheForm)
{
    const WarrantyCase& c = GetParam();
    const AppLocalizations& l = lookupAppLocalizations(QString::fromLatin1(c.language));
    const QString unit = QString::fromLatin1(c.unit);
    const QString got = unit == QLatin1String("y")   ? l.warrantyYearsCount(c.count)
                        : unit == QLatin1String("m") ? l.warrantyMonthsCount(c.count)
                                                     : l.warrantyDaysCount(c.count);
    EXPECT_EQ(got, QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    AllLanguages, AppLocalizationsWarrantyTest,
    ::testing::Values(
        // French 0 is "one" in CLDR, but the one form is a fixed "1 an": 0 takes the plural.
        WarrantyCase{"fr", "y", 0, "0 ans"}, WarrantyCase{"fr", "y", 1, "1 an"},
        WarrantyCase{"fr", "y", 5, "5 ans"}, WarrantyCase{"fr", "m", 0, "0 mois"},
        WarrantyCase{"fr", "d", 2, "2 jours"}, WarrantyCase{"ar", "m", 1, "شهر واحد"},
        WarrantyCase{"ar", "m", 2, "2 أشهر"}, WarrantyCase{"ar", "y", 0, "0 سنوات"},
        WarrantyCase{"ar", "d", 11, "11 أيام"}, WarrantyCase{"ar", "d", 1, "يوم واحد"},
        WarrantyCase{"en", "d", 2, "2 days"}, WarrantyCase{"en", "d", 1, "1 day"},
        WarrantyCase{"en", "y", 0, "0 years"}));

TEST(AppLocalizationsCountedEntriesTest, NoneFormsAndCountsInsideTheOneForm)
{
    const AppLocalizations& fr = lookupAppLocalizations(QStringLiteral("fr"));
    const AppLocalizations& en = lookupAppLocalizations(QStringLiteral("en"));
    const AppLocalizations& ar = lookupAppLocalizations(QStringLiteral("ar"));
    // The page count writes the count in its one form, so French 0 takes it.
    EXPECT_EQ(fr.allowedPagesCount(0), QStringLiteral("0 page"));
    EXPECT_EQ(fr.allowedPagesCount(3), QStringLiteral("3 pages"));
    EXPECT_EQ(ar.allowedPagesCount(1), QStringLiteral("1 صفحة"));
    EXPECT_EQ(en.activeWarrantiesCount(0), QStringLiteral("No active warranties"));
    EXPECT_EQ(fr.activeWarrantiesCount(0), QStringLiteral("Aucune active"));
    EXPECT_EQ(ar.activeWarrantiesCount(0), QStringLiteral("لا ضمانات نشطة"));
    EXPECT_EQ(ar.activeWarrantiesCount(1), QStringLiteral("ضمان نشط واحد"));
    EXPECT_EQ(fr.activeWarrantiesCount(4), QStringLiteral("4 actives"));
    EXPECT_EQ(en.supplierInUseCannotDelete(1),
              QStringLiteral("Cannot delete — 1 product uses this supplier"));
    EXPECT_EQ(fr.supplierInUseCannotDelete(3),
              QStringLiteral("Impossible de supprimer — 3 produits utilisent ce fournisseur"));
    EXPECT_EQ(ar.supplierInUseCannotDelete(1),
              QStringLiteral("لا يمكن الحذف — منتج واحد يستعمل هذا المورد"));
    EXPECT_EQ(fr.warrantyExpiredDaysAgo(1), QStringLiteral("Expirée il y a 1 jour"));
    EXPECT_EQ(en.warrantyDaysRemaining(12), QStringLiteral("12 days remaining"));
    EXPECT_EQ(ar.paginationFooter(20, 1500), QStringLiteral("عرض 20 من 1500"));
    // Counts are plain decimal integers, never grouped.
    EXPECT_EQ(en.supplierProductsCount(12345), QStringLiteral("12345 products"));
}

TEST(AppLocalizationsEntriesTest, EveryEntryHasItsThreeTexts)
{
    const QStringList keys = AppLocalizations::keys();
    ASSERT_GT(keys.size(), 400);
    const AppLocalizations* catalogues[] = {&lookupAppLocalizations(QStringLiteral("ar")),
                                            &lookupAppLocalizations(QStringLiteral("en")),
                                            &lookupAppLocalizations(QStringLiteral("fr"))};
    for (const QString& key : keys) {
        // Only the extra Arabic forms (two, few, many) are missing elsewhere.
        const bool languageForm = key.endsWith(QLatin1String(".two"))
                                  || key.endsWith(QLatin1String(".few"))
                                  || key.endsWith(QLatin1String(".many"))
                                  || key.endsWith(QLatin1String(".zero"));
        for (const AppLocalizations* l : catalogues) {
            if (languageForm && l->localeName != QLatin1String("ar"))
                continue;
            EXPECT_TRUE(l->hasKey(key))
                << key.toStdString() << " has no " << l->localeName.toStdString() << " text";
        }
    }
}

TEST(AppLocalizationsEntriesTest, NamedEntriesAndInsertedValues)
{
    const AppLocalizations& ar = lookupAppLocalizations(QStringLiteral("ar"));
    const AppLocalizations& en = lookupAppLocalizations(QStringLiteral("en"));
    const AppLocalizations& fr = lookupAppLocalizations(QStringLiteral("fr"));
    EXPECT_EQ(ar.paymentMethod(), QStringLiteral("طريقة الدفع"));
    EXPECT_EQ(en.price(), QStringLiteral("Selling Price"));
    EXPECT_EQ(fr.status(), QStringLiteral("État"));
    EXPECT_EQ(fr.nationalId(), QStringLiteral("CIN"));
    EXPECT_EQ(en.nationalId(), QStringLiteral("National ID (CIN)"));
    EXPECT_EQ(fr.costPrice(), QStringLiteral("Prix de revient"));
    EXPECT_EQ(fr.email(), QStringLiteral("E-mail"));
    // The same English text stands for two entries whose French differs.
    EXPECT_EQ(en.text(u"warrantyActive"), en.text(u"userActive"));
    EXPECT_EQ(fr.text(u"warrantyActive"), QStringLiteral("Active"));
    EXPECT_EQ(fr.text(u"userActive"), QStringLiteral("Actif"));
    EXPECT_NE(fr.text(u"expiringSoonSingular"), fr.text(u"expiringSoonPlural"));

    EXPECT_EQ(fr.errorWithDetails(QStringLiteral("disque plein")),
              QStringLiteral("Erreur : disque plein"));
    EXPECT_EQ(ar.errorWithDetails(QStringLiteral("x")), QStringLiteral("خطأ: x"));
    EXPECT_EQ(en.loyaltyTierDiscount(QStringLiteral("5")), QStringLiteral("-5% off"));
    EXPECT_EQ(ar.loyaltyTierDiscount(QStringLiteral("5")), QStringLiteral("-5٪ خصم"));
    EXPECT_EQ(fr.loyaltyNextTier(QStringLiteral("250"), QStringLiteral("DH"), QStringLiteral("Or")),
              QStringLiteral("250 DH pour atteindre Or"));
    EXPECT_EQ(en.importRowsButton(7), QStringLiteral("Import 7 row(s)"));
    EXPECT_EQ(fr.importLineDuplicate(12), QStringLiteral("Ligne 12 · doublon"));
    EXPECT_EQ(en.deleteNamedConfirm(QStringLiteral("Atlas")), QStringLiteral("Delete \"Atlas\"?"));
    EXPECT_EQ(fr.deleteNamedConfirm(QStringLiteral("Atlas")),
              QStringLiteral("Supprimer « Atlas » ?"));
    EXPECT_EQ(ar.restoredNamed(QStringLiteral("Atlas")), QStringLiteral("تمت استعادة \"Atlas\""));
    // A value that itself looks like a placeholder is inserted as it is.
    EXPECT_EQ(en.documentConverted(QStringLiteral("F-%2")), QStringLiteral("Converted: F-%2"));
    EXPECT_EQ(en.text(u"noSuchEntry"), QStringLiteral("noSuchEntry"));
    EXPECT_TRUE(fr.text(u"syncWhenBullets").contains(QLatin1Char('\n')));
}

struct LookupCase
{
    const char* code;
    const char* localeName; // nullptr: unsupported
};

class AppLocalizationsLookupTest : public ::testing::TestWithParam<LookupCase>
{};

TEST_P(AppLocalizationsLookupTest, LooksUpByCanonicalLanguage)
{
    const LookupCase& c = GetParam();
    const QString code = QString::fromLatin1(c.code);
    if (c.localeName) {
        EXPECT_EQ(lookupAppLocalizations(code).localeName, QLatin1String(c.localeName));
        EXPECT_EQ(lookupAppLocalizations(QLocale(code)).localeName, QLatin1String(c.localeName));
        EXPECT_TRUE(AppLocalizations::isSupported(QLocale(code)));
        return;
    }
    try {
        (void)lookupAppLocalizations(code);
        FAIL() << "expected an error for " << c.code;
    } catch (const UnsupportedLocaleError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot load the unsupported locale"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(AppLocalizations::isSupported(QLocale(code)));
}

INSTANTIATE_TEST_SUITE_P(Codes, AppLocalizationsLookupTest,
                         ::testing::Values(LookupCase{"ar", "ar"}, LookupCase{"en", "en"},
                                           LookupCase{"fr", "fr"}, LookupCase{"fr_MA", "fr"},
                                           LookupCase{"ar_MA", "ar"}, LookupCase{"en_US", "en"},
                                           LookupCase{"de", nullptr}, LookupCase{"iw", nullptr},
                                           LookupCase{"", nullptr}));

TEST(AppLocalizationsLookupCanonicalTest, DeprecatedCodesReadAsTheirCurrentForm)
{
    EXPECT_EQ(QLocale::languageToCode(QLocale(QStringLiteral("iw")).language()),
              QStringLiteral("he"));
    EXPECT_EQ(QLocale::languageToCode(QLocale(QStringLiteral("in")).language()),
              QStringLiteral("id"));
    try {
        (void)lookupAppLocalizations(QStringLiteral("in"));
        FAIL();
    } catch (const UnsupportedLocaleError&) {}
}

TEST(AppLocalizationsOfTest, FollowsTheWidgetLocale)
{
    QWidget parent;
    QWidget child(&parent);
    parent.setLocale(QLocale(QLocale::Arabic, QLocale::Morocco));
    ASSERT_NE(AppLocalizations::of(&child), nullptr);
    EXPECT_EQ(AppLocalizations::of(&child)->localeName, QStringLiteral("ar"));
    child.setLocale(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(AppLocalizations::of(&child)->localeName, QStringLiteral("fr"));
    child.setLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(AppLocalizations::of(&child), nullptr);
    EXPECT_EQ(AppLocalizations::of(nullptr), nullptr);
}

} // namespace
} // namespace varnek
