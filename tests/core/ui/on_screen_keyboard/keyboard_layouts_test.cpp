#include <gtest/gtest.h>

#include "core/ui/on_screen_keyboard/keyboard_layouts.h"

#include <QStringList>

namespace varnek {
namespace {

QStringList labels(const KbRow& row)
{
    QStringList out;
    for (const KbKeySpec& key : row)
        out << key.label;
    return out;
}

QList<int> flexes(const KbRow& row)
{
    QList<int> out;
    for (const KbKeySpec& key : row)
        out << key.flex;
    return out;
}

struct LayoutCase
{
    const char* name;
    KbLayout layout;
    KbScript script;
    bool shift;
    QList<QStringList> rows;
};

TEST(KeyboardLayoutsRows, EachLayoutListsItsKeysLeftToRight)
{
    const LayoutCase cases[] = {
        {"Arabic",
         KbLayout::letters,
         KbScript::arabic,
         false,
         {QStringLiteral("ض ص ث ق ف غ ع ه خ ح ج د").split(' '),
          QStringLiteral("ش س ي ب ل ا ت ن م ك ط").split(' '),
          QStringLiteral("ئ ء ؤ ر لا ى ة و ز ظ ⌫").split(' '),
          QStringLiteral("123 FR Space ، ↵").split(' ')}},
        {"Latin",
         KbLayout::letters,
         KbScript::latin,
         false,
         {QStringLiteral("q w e r t y u i o p").split(' '),
          QStringLiteral("a s d f g h j k l").split(' '),
          QStringLiteral("⇪ z x c v b n m ⌫").split(' '),
          QStringLiteral("123 ع Space . ↵").split(' ')}},
        {"Latin shifted",
         KbLayout::letters,
         KbScript::latin,
         true,
         {QStringLiteral("Q W E R T Y U I O P").split(' '),
          QStringLiteral("A S D F G H J K L").split(' '),
          QStringLiteral("⇧ Z X C V B N M ⌫").split(' '),
          QStringLiteral("123 ع Space . ↵").split(' ')}},
        {"Arabic ignores shift",
         KbLayout::letters,
         KbScript::arabic,
         true,
         {QStringLiteral("ض ص ث ق ف غ ع ه خ ح ج د").split(' '),
          QStringLiteral("ش س ي ب ل ا ت ن م ك ط").split(' '),
          QStringLiteral("ئ ء ؤ ر لا ى ة و ز ظ ⌫").split(' '),
          QStringLiteral("123 FR Space ، ↵").split(' ')}},
        {"digits from Arabic",
         KbLayout::numbers,
         KbScript::arabic,
         false,
         {QStringLiteral("1 2 3 4 5 6 7 8 9 0").split(' '),
          QStringLiteral("- / : ; ( ) $ & @ \"").split(' '),
          QStringLiteral(". , ? ! ' ⌫").split(' '), QStringLiteral("ABC Space ↵").split(' ')}},
        {"digits from Latin",
         KbLayout::numbers,
         KbScript::latin,
         true,
         {QStringLiteral("1 2 3 4 5 6 7 8 9 0").split(' '),
          QStringLiteral("- / : ; ( ) $ & @ \"").split(' '),
          QStringLiteral(". , ? ! ' ⌫").split(' '), QStringLiteral("ABC Space ↵").split(' ')}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<KbRow> rows = keyboardRows(c.layout, c.script, c.shift);
        ASSERT_EQ(rows.size(), 4);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(labels(rows[r]), c.rows[r]) << "row " << r + 1;
    }
}

TEST(KeyboardLayoutsRows, WidthsAndFunctionKeys)
{
    const auto arabic = keyboardRows(KbLayout::letters, KbScript::arabic, false);
    EXPECT_EQ(flexes(arabic[2]).last(), 2);
    EXPECT_EQ(flexes(arabic[3]), (QList<int>{2, 2, 5, 1, 2}));
    EXPECT_TRUE(arabic[3][1].highlighted) << "FR is highlighted";
    EXPECT_EQ(arabic[3][1].action, KbKeyAction::toLatin);
    EXPECT_EQ(arabic[2][4].text, QStringLiteral("لا"));
    EXPECT_EQ(arabic[3][2].text, QStringLiteral(" "));
    EXPECT_EQ(arabic[3][3].text, QStringLiteral("،"));

    const auto latin = keyboardRows(KbLayout::letters, KbScript::latin, false);
    EXPECT_EQ(flexes(latin[2]), (QList<int>{2, 1, 1, 1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(flexes(latin[3]), (QList<int>{2, 2, 5, 1, 2}));
    EXPECT_FALSE(latin[2][0].highlighted);
    EXPECT_EQ(latin[2][0].action, KbKeyAction::shift);
    EXPECT_EQ(latin[3][1].action, KbKeyAction::toArabic);
    EXPECT_FALSE(latin[3][1].highlighted);
    const auto shifted = keyboardRows(KbLayout::letters, KbScript::latin, true);
    EXPECT_TRUE(shifted[2][0].highlighted);
    EXPECT_EQ(shifted[0][0].text, QStringLiteral("Q")) << "shifted letters type upper case";

    const auto numbers = keyboardRows(KbLayout::numbers, KbScript::latin, false);
    EXPECT_EQ(flexes(numbers[3]), (QList<int>{2, 6, 2}));
    EXPECT_EQ(numbers[3][0].action, KbKeyAction::toLetters);
    EXPECT_EQ(numbers[1][9].text, QStringLiteral("\""));
    EXPECT_EQ(numbers[2].last().action, KbKeyAction::backspace);
    EXPECT_EQ(numbers[3].last().action, KbKeyAction::enter);
    for (const KbKeySpec& key : numbers[0])
        EXPECT_FALSE(key.special) << key.label.toStdString();
}

} // namespace
} // namespace varnek
