#include <gtest/gtest.h>

#include "shared/widgets/on_screen_keyboard/keyboard_surface.h"

#include <QDoubleSpinBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace varnek {
namespace {

// A window with a text field, a numeric field and the key area bound to the text field.
class KeyboardSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        text = new QLineEdit(window.get());
        number = new QLineEdit(window.get());
        number->setValidator(new QDoubleValidator(number));
        column->addWidget(text);
        column->addWidget(number);
        surface = new KeyboardSurface(text, window.get());
        surface->setFixedSize(540, 240);
        column->addWidget(surface);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        text->setFocus();
    }

    // Taps the first key whose label is `label`.
    void tap(const QString& label)
    {
        const auto rows = surface->rows();
        for (int r = 0; r < rows.size(); ++r)
            for (int i = 0; i < rows[r].size(); ++i)
                if (rows[r][i].label == label) {
                    QTest::mouseClick(surface, Qt::LeftButton, {}, surface->keyRect(r, i).center());
                    return;
                }
        FAIL() << "no key " << label.toStdString();
    }

    std::unique_ptr<QWidget> window;
    QLineEdit* text = nullptr;
    QLineEdit* number = nullptr;
    KeyboardSurface* surface = nullptr;
};

TEST_F(KeyboardSurfaceTest, StartsOnArabicAndTypesAtTheCaret)
{
    EXPECT_EQ(surface->layout(), KbLayout::letters);
    EXPECT_EQ(surface->script(), KbScript::arabic);
    EXPECT_FALSE(surface->shift());
    QSignalSpy edited(text, &QLineEdit::textEdited);
    tap(QStringLiteral("س"));
    tap(QStringLiteral("لا"));
    tap(QStringLiteral("Space"));
    tap(QStringLiteral("،"));
    EXPECT_EQ(text->text(), QStringLiteral("سلا ،"));
    EXPECT_EQ(edited.count(), 4) << "each key is reported as an edit";
    EXPECT_TRUE(text->hasFocus()) << "keys never take focus";

    text->setCursorPosition(1);
    tap(QStringLiteral("ب"));
    EXPECT_EQ(text->text(), QStringLiteral("سبلا ،"));
    EXPECT_EQ(text->cursorPosition(), 2);

    text->setSelection(0, 2);
    tap(QStringLiteral("⌫"));
    EXPECT_EQ(text->text(), QStringLiteral("لا ،"));
    text->setCursorPosition(2);
    tap(QStringLiteral("⌫"));
    EXPECT_EQ(text->text(), QStringLiteral("ل ،"))
        << "one backspace after lam-alef removes the alef only";
}

TEST_F(KeyboardSurfaceTest, BackspaceRemovesAWholeEmojiAndNothingAtTheStart)
{
    text->setText(QStringLiteral("a😀"));
    tap(QStringLiteral("⌫"));
    EXPECT_EQ(text->text(), QStringLiteral("a"));
    text->setCursorPosition(0);
    tap(QStringLiteral("⌫"));
    EXPECT_EQ(text->text(), QStringLiteral("a"));
}

TEST_F(KeyboardSurfaceTest, ShiftIsOneShotAcrossLayouts)
{
    tap(QStringLiteral("FR"));
    EXPECT_EQ(surface->script(), KbScript::latin);
    tap(QStringLiteral("⇪"));
    EXPECT_TRUE(surface->shift());
    tap(QStringLiteral("123"));
    EXPECT_EQ(surface->layout(), KbLayout::numbers);
    EXPECT_TRUE(surface->shift()) << "shift stays on across a layout switch";
    tap(QStringLiteral("7"));
    EXPECT_FALSE(surface->shift()) << "any insertion turns it off";
    tap(QStringLiteral("ABC"));
    EXPECT_EQ(surface->script(), KbScript::latin) << "back to the script last chosen";
    tap(QStringLiteral("⇪"));
    tap(QStringLiteral("Q"));
    tap(QStringLiteral("q"));
    tap(QStringLiteral("."));
    EXPECT_EQ(text->text(), QStringLiteral("7Qq."));
    tap(QStringLiteral("ع"));
    EXPECT_EQ(surface->script(), KbScript::arabic);
}

TEST_F(KeyboardSurfaceTest, NumericFieldsGetDigitsAndTakeCommasAsPoints)
{
    tap(QStringLiteral("FR"));
    surface->setEditor(number);
    number->setFocus();
    EXPECT_EQ(surface->layout(), KbLayout::numbers);
    tap(QStringLiteral("1"));
    tap(QStringLiteral(","));
    tap(QStringLiteral("5"));
    EXPECT_EQ(number->text(), QStringLiteral("1.5"));
    tap(QStringLiteral("ABC"));
    tap(QStringLiteral("x"));
    EXPECT_EQ(number->text(), QStringLiteral("1.5")) << "the field's validator refuses letters";

    surface->setEditor(text);
    EXPECT_EQ(surface->layout(), KbLayout::letters);
    EXPECT_EQ(surface->script(), KbScript::latin) << "the script stays as chosen";

    auto spin = std::make_unique<QDoubleSpinBox>();
    KeyboardSurface fresh(spin.get());
    EXPECT_EQ(fresh.layout(), KbLayout::numbers) << "a spin box is a numeric field";
}

TEST_F(KeyboardSurfaceTest, HoldingBackspaceEmptiesTheFieldWithoutRepeating)
{
    text->setText(QStringLiteral("abc"));
    QSignalSpy edited(text, &QLineEdit::textEdited);
    const auto rows = surface->rows();
    const QPoint backspace = surface->keyRect(2, rows[2].size() - 1).center();
    QTest::mousePress(surface, Qt::LeftButton, {}, backspace);
    QTest::qWait(700);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, backspace);
    EXPECT_EQ(text->text(), QString());
    ASSERT_EQ(edited.count(), 1) << "a long press clears once and the release types nothing";
    EXPECT_EQ(edited.at(0).at(0).toString(), QString());

    // An empty field still reports the clearing.
    QTest::mousePress(surface, Qt::LeftButton, {}, backspace);
    QTest::qWait(700);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, backspace);
    EXPECT_EQ(edited.count(), 2);
}

TEST_F(KeyboardSurfaceTest, EnterSubmitsThenRemovesFocus)
{
    text->setText(QStringLiteral("done"));
    bool hadFocusAtSubmit = false;
    QObject::connect(text, &QLineEdit::returnPressed, text,
                     [&] { hadFocusAtSubmit = text->hasFocus(); });
    QSignalSpy submitted(text, &QLineEdit::returnPressed);
    tap(QStringLiteral("↵"));
    EXPECT_EQ(submitted.count(), 1);
    EXPECT_TRUE(hadFocusAtSubmit) << "submit comes before focus is removed";
    EXPECT_FALSE(text->hasFocus());
}

TEST_F(KeyboardSurfaceTest, AGoneFieldHandsOverToTheFocusedOne)
{
    auto* other = new QLineEdit(window.get());
    window->layout()->addWidget(other);
    surface->setEditor(other);
    delete other;
    number->setFocus();
    tap(QStringLiteral("123"));
    tap(QStringLiteral("4"));
    EXPECT_EQ(number->text(), QStringLiteral("4"));

    number->clearFocus();
    window->setFocus();
    tap(QStringLiteral("5"));
    EXPECT_EQ(number->text(), QStringLiteral("4")) << "no field: nothing happens";
    EXPECT_EQ(text->text(), QString());
}

TEST_F(KeyboardSurfaceTest, KeysStayLeftToRightInArabic)
{
    window->setLayoutDirection(Qt::RightToLeft);
    EXPECT_LT(surface->keyRect(0, 0).x(), surface->keyRect(0, 1).x())
        << "\"ض\" is the top-left key";
    EXPECT_LT(surface->keyRect(0, 0).x(), 20);
}

} // namespace
} // namespace varnek
