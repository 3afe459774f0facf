#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/l10n/app_localizations.h"
#include "core/l10n/message_catalogue.h"

namespace varnek {
namespace {

QStringList problemsOf(const char* tsv)
{
    const ParsedCatalogue parsed = parseCatalogue(QStringLiteral("t.tsv"), QString::fromUtf8(tsv));
    return parsed.problems + checkCatalogue(parsed.entries);
}

struct CheckCase
{
    const char* name;
    const char* tsv;
    // A part of the one problem expected; nullptr when the catalogue is sound.
    const char* problem;
};

class MessageCatalogueCheckTest : public ::testing::TestWithParam<CheckCase>
{};

TEST_P(MessageCatalogueCheckTest, FindsWhatKeepsAnEntryFromShowing)
{
    const CheckCase& c = GetParam();
    const QStringList problems = problemsOf(c.tsv);
    if (!c.problem) {
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        return;
    }
    ASSERT_EQ(problems.size(), 1) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(problems.first().contains(QString::fromUtf8(c.problem)))
        << problems.first().toStdString();
}

// Each bad catalogue is a sound one with one fault planted.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageCatalogueCheckTest,
    ::testing::Values(
        CheckCase{"Sound",
                  "# a comment\n"
                  "shop.title\tShop\tBoutique\tالمتجر\n"
                  "shop.greeting(name)\tHello %1\tBonjour %1\tمرحبا %1\n"
                  "shop.items.one\t1 item\t1 article\tعنصر واحد\n"
                  "shop.items.two\t\t\tعنصران\n"
                  "shop.items.other\t%1 items\t%1 articles\t%1 عناصر\n",
                  nullptr},
        CheckCase{"NoArabic", "shop.title\tShop\tBoutique\t\n", "shop.title has no Arabic text"},
        CheckCase{"ArabicCellMissing", "shop.title\tShop\tBoutique\n",
                  "t.tsv:1: not a key and three texts"},
        CheckCase{"BlankFrench", "shop.title\tShop\t  \tالمتجر\n", "has no French text"},
        CheckCase{"MarkerDropped", "shop.greeting(name)\tHello %1\tBonjour\tمرحبا %1\n",
                  "inserts %1 in English but none in French"},
        CheckCase{"MarkerRenumbered", "shop.move(a, b)\t%1 to %2\t%1 vers %2\tمن %1 إلى %3\n",
                  "inserts %1 %2 in English but %1 %3 in Arabic"},
        CheckCase{"CountedWithoutArabicOther",
                  "shop.items.one\t1 item\t1 article\tعنصر واحد\n"
                  "shop.items.other\t%1 items\t%1 articles\t\n",
                  "shop.items.other has no Arabic text"},
        CheckCase{"CountedFormOnlyArabicLacks",
                  "shop.items.one\t1 item\t1 article\t\n"
                  "shop.items.other\t%1 items\t%1 articles\t%1 عناصر\n",
                  "shop.items.one has no Arabic text"},
        CheckCase{"CountedFormInsertsMore",
                  "shop.items.other\t%1 items\t%1 articles %2\t%1 عناصر\n",
                  "inserts %1 %2 in French"},
        CheckCase{"CountedOtherWithoutCount", "shop.items.other\t%1 items\t%1 articles\tعناصر\n",
                  "shop.items.other does not write the count in Arabic"},
        CheckCase{"KeyTwice",
                  "shop.title\tShop\tBoutique\tالمتجر\n"
                  "shop.title(x)\tShop %1\tBoutique %1\tالمتجر %1\n",
                  "the key shop.title is given twice"}),
    [](const ::testing::TestParamInfo<CheckCase>& p) { return p.param.name; });

TEST(MessageCatalogueFilesTest, EveryEntryOfTheProgramShowsInEveryLanguage)
{
    const QDir folder(QStringLiteral(":/l10n"));
    const QStringList files = folder.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    QList<CatalogueEntry> entries;
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const ParsedCatalogue parsed = parseCatalogue(name, QString::fromUtf8(file.readAll()),
                                                      entries);
        EXPECT_TRUE(parsed.problems.isEmpty())
            << parsed.problems.join(QLatin1Char('\n')).toStdString();
        entries += parsed.entries;
    }
    const QStringList problems = checkCatalogue(entries);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    // The accessors were generated from the files the program carries, all of them.
    QStringList carried = AppLocalizations::keys();
    QStringList generated = CatalogueTexts::generatedKeys();
    carried.sort();
    generated.sort();
    EXPECT_EQ(carried, generated);
}

} // namespace
} // namespace varnek
