#include <gtest/gtest.h>

#include "shared/widgets/on_screen_keyboard/caret_to_end_on_focus_scope.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace varnek {
namespace {

class CaretToEndOnFocusScopeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        button = new QPushButton(QStringLiteral("start"), window.get());
        line = new QLineEdit(window.get());
        notes = new QPlainTextEdit(window.get());
        column->addWidget(button);
        column->addWidget(line);
        column->addWidget(notes);
        scope = std::make_unique<CaretToEndOnFocusScope>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        button->setFocus();
    }

    std::unique_ptr<QWidget> window;
    QPushButton* button = nullptr;
    QLineEdit* line = nullptr;
    QPlainTextEdit* notes = nullptr;
    std::unique_ptr<CaretToEndOnFocusScope> scope;
};

TEST_F(CaretToEndOnFocusScopeTest, TabIntoAFieldPutsTheCaretAtTheEnd)
{
    line->setText(QStringLiteral("1234"));
    line->setCursorPosition(1);
    QTest::keyClick(button, Qt::Key_Tab);
    ASSERT_TRUE(line->hasFocus());
    // A line edit selects all of its text on Tab; the rule drops that selection.
    EXPECT_FALSE(line->hasSelectedText());
    EXPECT_EQ(line->cursorPosition(), 4);
    EXPECT_EQ(line->text(), QStringLiteral("1234"));
}

TEST_F(CaretToEndOnFocusScopeTest, SelectionsAndCaretsGoToTheEndOnAnyFocus)
{
    struct Case
    {
        const char* name;
        QString text;
        int selectionStart;
        int selectionLength;
    };
    const Case cases[] = {
        {"part selected", QStringLiteral("abcdef"), 1, 3},
        {"all selected", QStringLiteral("abcdef"), 0, 6},
        {"caret at start", QStringLiteral("abc"), 0, 0},
        {"empty field", QString(), 0, 0},
        {"Arabic with an emoji", QStringLiteral("سلام😀"), 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button->setFocus();
        line->setText(c.text);
        line->setSelection(c.selectionStart, c.selectionLength);
        line->setFocus(Qt::OtherFocusReason);
        EXPECT_FALSE(line->hasSelectedText());
        EXPECT_EQ(line->cursorPosition(), c.text.size());
        EXPECT_EQ(line->text(), c.text);
    }

    notes->setPlainText(QStringLiteral("first\nsecond"));
    QTextCursor cursor = notes->textCursor();
    cursor.setPosition(0);
    notes->setTextCursor(cursor);
    notes->setFocus();
    EXPECT_EQ(notes->textCursor().position(), 12);
    EXPECT_FALSE(notes->textCursor().hasSelection());
}

TEST_F(CaretToEndOnFocusScopeTest, ReadOnlyFieldsAreLeftAlone)
{
    line->setText(QStringLiteral("abcdef"));
    line->setReadOnly(true);
    line->setSelection(1, 2);
    line->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(line->selectedText(), QStringLiteral("bc"));
}

TEST_F(CaretToEndOnFocusScopeTest, AClickInAFocusedFieldKeepsItsCaret)
{
    line->setText(QStringLiteral("abcdefghijkl"));
    line->setFocus();
    ASSERT_EQ(line->cursorPosition(), 12);
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(4, line->height() / 2));
    EXPECT_EQ(line->cursorPosition(), 0) << "the click placed the caret; focus did not change";
}

TEST_F(CaretToEndOnFocusScopeTest, ComingBackToTheWindowKeepsTheCaret)
{
    line->setText(QStringLiteral("abcdef"));
    line->setFocus();
    line->setCursorPosition(2);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(line->hasFocus());
    EXPECT_EQ(line->cursorPosition(), 2);

    // A later focus from elsewhere still applies the rule.
    button->setFocus();
    line->setFocus();
    EXPECT_EQ(line->cursorPosition(), 6);
}

} // namespace
} // namespace varnek
