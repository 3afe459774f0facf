#include <gtest/gtest.h>

#include "core/ui/on_screen_keyboard/key_editing.h"

namespace varnek {
namespace {

struct InsertCase
{
    const char* name;
    KeyEditValue before;
    QString typed;
    KeyFieldKind kind;
    KeyEditValue after;
};

TEST(KeyEditingInsert, ReplacesTheSelectionOrAppends)
{
    const QString emoji = QStringLiteral("😀");
    const InsertCase cases[] = {
        {"caret in the middle",
         {QStringLiteral("abcd"), 2, 2},
         QStringLiteral("x"),
         KeyFieldKind::text,
         {QStringLiteral("abxcd"), 3, 3}},
        {"caret at start",
         {QStringLiteral("abc"), 0, 0},
         QStringLiteral("x"),
         KeyFieldKind::text,
         {QStringLiteral("xabc"), 1, 1}},
        {"no selection appends",
         {QStringLiteral("abc"), -1, -1},
         QStringLiteral("x"),
         KeyFieldKind::text,
         {QStringLiteral("abcx"), 4, 4}},
        {"one negative offset appends",
         {QStringLiteral("abc"), 1, -1},
         QStringLiteral("x"),
         KeyFieldKind::text,
         {QStringLiteral("abcx"), 4, 4}},
        {"selection replaced",
         {QStringLiteral("abcdef"), 1, 4},
         QStringLiteral("Z"),
         KeyFieldKind::text,
         {QStringLiteral("aZef"), 2, 2}},
        {"backward selection replaced",
         {QStringLiteral("abcdef"), 4, 1},
         QStringLiteral("Z"),
         KeyFieldKind::text,
         {QStringLiteral("aZef"), 2, 2}},
        {"lam-alef is two code units",
         {QStringLiteral("س"), 1, 1},
         QStringLiteral("لا"),
         KeyFieldKind::text,
         {QStringLiteral("سلا"), 3, 3}},
        {"space",
         {QStringLiteral("a"), 1, 1},
         QStringLiteral(" "),
         KeyFieldKind::text,
         {QStringLiteral("a "), 2, 2}},
        {"emoji counts two units",
         {QStringLiteral("a"), 1, 1},
         emoji,
         KeyFieldKind::text,
         {QStringLiteral("a") + emoji, 3, 3}},
        {"comma in a text field stays",
         {QStringLiteral("1"), 1, 1},
         QStringLiteral(","),
         KeyFieldKind::text,
         {QStringLiteral("1,"), 2, 2}},
        {"comma in a numeric field is a point",
         {QStringLiteral("1"), 1, 1},
         QStringLiteral(","),
         KeyFieldKind::numeric,
         {QStringLiteral("1."), 2, 2}},
        {"Arabic comma in a numeric field is a point",
         {QStringLiteral("1"), 1, 1},
         QStringLiteral("،"),
         KeyFieldKind::numeric,
         {QStringLiteral("1."), 2, 2}},
        {"letters still reach a numeric field",
         {QStringLiteral("1"), 1, 1},
         QStringLiteral("a"),
         KeyFieldKind::numeric,
         {QStringLiteral("1a"), 2, 2}},
        {"offsets past the end are held to it",
         {QStringLiteral("ab"), 5, 9},
         QStringLiteral("x"),
         KeyFieldKind::text,
         {QStringLiteral("abx"), 3, 3}},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyInsert(c.before, c.typed, c.kind).result, c.after);
    }
}

TEST(KeyEditingInsert, ReportsTheReplacedRange)
{
    const KeyEdit edit = keyInsert({QStringLiteral("abcdef"), 4, 1}, QStringLiteral("Z"),
                                   KeyFieldKind::text);
    EXPECT_EQ(edit.start, 1);
    EXPECT_EQ(edit.end, 4);
    EXPECT_EQ(edit.inserted, QStringLiteral("Z"));
}

struct BackspaceCase
{
    const char* name;
    KeyEditValue before;
    std::optional<KeyEditValue> after;
};

TEST(KeyEditingBackspace, RemovesOneCharacterOrTheSelection)
{
    const QString emoji = QStringLiteral("😀");
    // "بَ": beh with a fatha mark; the mark goes first, then the letter.
    const QString behFatha = QStringLiteral("ب") + QChar(0x064E);
    const BackspaceCase cases[] = {
        {"empty field", {QString(), 0, 0}, std::nullopt},
        {"empty field without selection", {QString(), -1, -1}, std::nullopt},
        {"caret at start", {QStringLiteral("abc"), 0, 0}, std::nullopt},
        {"caret in the middle",
         {QStringLiteral("abc"), 2, 2},
         KeyEditValue{QStringLiteral("ac"), 1, 1}},
        {"no selection deletes at the end",
         {QStringLiteral("abc"), -1, -1},
         KeyEditValue{QStringLiteral("ab"), 2, 2}},
        {"selection deleted whole",
         {QStringLiteral("abcdef"), 4, 1},
         KeyEditValue{QStringLiteral("aef"), 1, 1}},
        {"selection from start", {QStringLiteral("abc"), 0, 3}, KeyEditValue{QString(), 0, 0}},
        {"emoji goes whole",
         {QStringLiteral("a") + emoji, 3, 3},
         KeyEditValue{QStringLiteral("a"), 1, 1}},
        {"emoji alone", {emoji, -1, -1}, KeyEditValue{QString(), 0, 0}},
        {"two emoji, the last goes", {emoji + emoji, 4, 4}, KeyEditValue{emoji, 2, 2}},
        {"lam-alef loses only the alef",
         {QStringLiteral("لا"), 2, 2},
         KeyEditValue{QStringLiteral("ل"), 1, 1}},
        {"Arabic mark goes alone", {behFatha, 2, 2}, KeyEditValue{QStringLiteral("ب"), 1, 1}},
    };
    for (const BackspaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto edit = keyBackspace(c.before);
        ASSERT_EQ(edit.has_value(), c.after.has_value());
        if (edit) {
            EXPECT_EQ(edit->result, *c.after);
        }
    }
}

} // namespace
} // namespace varnek
