#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "shared/widgets/on_screen_keyboard/draggable_keyboard.h"
#include "shared/widgets/on_screen_keyboard/keyboard_surface.h"
#include "shared/widgets/on_screen_keyboard/on_screen_keyboard_scope.h"
#include "support/temp_folders.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace varnek {
namespace {

// A 1280 x 800 window with a few inputs near the top and the keyboard's scope installed.
class OnScreenKeyboardScopeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        name = new QLineEdit(window.get());
        name->setGeometry(40, 40, 300, 32);
        readOnly = new QLineEdit(QStringLiteral("fixed"), window.get());
        readOnly->setReadOnly(true);
        readOnly->setGeometry(40, 120, 300, 32);
        qty = new QSpinBox(window.get());
        qty->setGeometry(40, 200, 120, 32);
        notes = new QTextEdit(window.get());
        notes->setGeometry(400, 40, 300, 120);
        button = new QPushButton(QStringLiteral("Save"), window.get());
        button->setGeometry(900, 40, 120, 32);
        label = new QLabel(QStringLiteral("Name"), window.get());
        label->setGeometry(900, 300, 120, 32);
        scope = new OnScreenKeyboardScope(window.get());
        scope->setEnabledSource([this] { return enabled; });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // A tap, then the deferred checks.
    void tap(QWidget* widget, QPoint at = QPoint(-1, -1))
    {
        QTest::mouseClick(widget, Qt::LeftButton, {},
                          at == QPoint(-1, -1) ? widget->rect().center() : at);
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    void tapKey(const QString& label)
    {
        KeyboardSurface* surface = scope->keyboard()->surface();
        const auto rows = surface->rows();
        for (int r = 0; r < rows.size(); ++r)
            for (int i = 0; i < rows[r].size(); ++i)
                if (rows[r][i].label == label) {
                    tap(surface, surface->keyRect(r, i).center());
                    return;
                }
        FAIL() << "no key " << label.toStdString();
    }

    bool enabled = true;
    std::unique_ptr<QWidget> window;
    QLineEdit* name = nullptr;
    QLineEdit* readOnly = nullptr;
    QSpinBox* qty = nullptr;
    QTextEdit* notes = nullptr;
    QPushButton* button = nullptr;
    QLabel* label = nullptr;
    OnScreenKeyboardScope* scope = nullptr;
};

TEST_F(OnScreenKeyboardScopeTest, OpensOnlyWhileEnabledAndOnlyForWritableTextInputs)
{
    FixedClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    ScopedClock installed(clock);
    enabled = false;
    tap(name);
    EXPECT_TRUE(name->hasFocus());
    EXPECT_FALSE(scope->isVisible()) << "setting off";

    clock.advanceMs(600);
    enabled = true;
    scope->enabledChanged();
    settle();
    EXPECT_FALSE(scope->isVisible()) << "switching on opens only under the tap rule";
    tap(readOnly);
    EXPECT_FALSE(scope->isVisible()) << "read-only field";
    tap(button);
    EXPECT_FALSE(scope->isVisible()) << "not a text input";

    struct Case
    {
        const char* name;
        QWidget* input;
    };
    for (const Case& c :
         {Case{"line edit", name}, Case{"spin box", qty}, Case{"text edit", notes}}) {
        SCOPED_TRACE(c.name);
        tap(label);
        window->setFocus();
        settle();
        ASSERT_FALSE(scope->isVisible());
        tap(c.input);
        ASSERT_TRUE(scope->isVisible());
        EXPECT_EQ(scope->activeEditor(), c.input);
        ASSERT_TRUE(scope->keyboard());
        EXPECT_EQ(scope->keyboard()->parentWidget(), window.get());
        tap(button);
        EXPECT_FALSE(scope->isVisible()) << "a tap outside hides it";
    }

    tap(name);
    ASSERT_TRUE(scope->isVisible());
    enabled = false;
    scope->enabledChanged();
    settle();
    EXPECT_FALSE(scope->isVisible()) << "switching off hides it";
}

TEST_F(OnScreenKeyboardScopeTest, TypingGoesIntoTheFocusedFieldAndKeepsTheKeyboard)
{
    tap(name);
    ASSERT_TRUE(scope->isVisible());
    tapKey(QStringLiteral("ب"));
    tapKey(QStringLiteral("FR"));
    tapKey(QStringLiteral("o"));
    EXPECT_EQ(name->text(), QStringLiteral("بo"));
    EXPECT_TRUE(name->hasFocus());
    EXPECT_TRUE(scope->isVisible());

    tapKey(QStringLiteral("↵"));
    EXPECT_FALSE(name->hasFocus()) << "enter takes focus away";
    EXPECT_TRUE(scope->isVisible()) << "but the keyboard stays";
    tap(label);
    EXPECT_FALSE(scope->isVisible()) << "the next tap outside hides it";
}

TEST_F(OnScreenKeyboardScopeTest, FocusByCodeDoesNotOpenButATapOnTheFocusedFieldDoes)
{
    name->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_FALSE(scope->isVisible());
    tap(name);
    EXPECT_TRUE(scope->isVisible());

    // While shown, the keyboard follows focus however it moves.
    qty->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(scope->activeEditor(), qty);
    EXPECT_EQ(scope->keyboard()->surface()->layout(), KbLayout::numbers);
    readOnly->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_FALSE(scope->isVisible()) << "focus on a read-only field hides it";
}

TEST_F(OnScreenKeyboardScopeTest, LeavingTheWindowKeepsTheKeyboard)
{
    tap(name);
    ASSERT_TRUE(scope->isVisible());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    settle();
    EXPECT_TRUE(scope->isVisible());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    settle();
    EXPECT_TRUE(scope->isVisible());
    EXPECT_EQ(scope->activeEditor(), name);
}

TEST_F(OnScreenKeyboardScopeTest, HideKeepsFocusAndATapBringsItBack)
{
    tap(name);
    ASSERT_TRUE(scope->isVisible());
    tap(scope->keyboard()->header()->hideButton());
    EXPECT_FALSE(scope->isVisible());
    EXPECT_TRUE(name->hasFocus());
    tap(name);
    EXPECT_TRUE(scope->isVisible());
}

TEST_F(OnScreenKeyboardScopeTest, NearTapsKeepItOpenAndFarTapsRemoveFocus)
{
    tap(name);
    ASSERT_TRUE(scope->isVisible());
    // 10 below the field's box, inside its margin of 16.
    tap(window.get(), QPoint(100, 40 + 32 + 10));
    EXPECT_TRUE(scope->isVisible());
    // 3 outside the keyboard's box counts as on the keyboard.
    const QRect kb = scope->keyboard()->geometry();
    tap(window.get(), QPoint(kb.left() - 3, kb.center().y()));
    EXPECT_TRUE(scope->isVisible());
    tap(window.get(), QPoint(100, 40 + 32 + 30));
    EXPECT_FALSE(scope->isVisible());
    EXPECT_FALSE(name->hasFocus()) << "dismissing takes focus away";
}

TEST_F(OnScreenKeyboardScopeTest, FocusLongAfterThePointerDownDoesNotOpen)
{
    FixedClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    ScopedClock installed(clock);
    // The window gave its first field focus when shown; a tap on a focused field opens
    // the keyboard at once, so this starts elsewhere.
    button->setFocus();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(60, 50));
    settle();
    clock.advanceMs(501);
    name->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_FALSE(scope->isVisible()) << "501 ms";
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(60, 50));

    button->setFocus();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(60, 50));
    settle();
    clock.advanceMs(500);
    name->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_TRUE(scope->isVisible()) << "500 ms";
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(60, 50));
}

TEST_F(OnScreenKeyboardScopeTest, SizeAndPlaceAreKeptForTheRun)
{
    tap(name);
    ASSERT_TRUE(scope->isVisible());
    DraggableKeyboard* kb = scope->keyboard();
    EXPECT_EQ(kb->keyboardSize(), QSizeF(540, 275));
    EXPECT_EQ(kb->position(), QPointF(370, 800 - 275 - 24)) << "first place: centred at the bottom";

    tap(kb->header()->growButton());
    EXPECT_EQ(scope->keyboardSize(), QSizeF(600, 305));
    for (int i = 0; i < 10; ++i)
        tap(kb->header()->growButton());
    EXPECT_EQ(scope->keyboardSize(), QSizeF(900, 500)) << "never larger";
    for (int i = 0; i < 12; ++i)
        tap(kb->header()->shrinkButton());
    EXPECT_EQ(scope->keyboardSize(), QSizeF(380, 220)) << "never smaller";

    // Drag the header by (100, 50) in two steps; the header moves under the pointer, so
    // each step is given in screen terms.
    QWidget* header = kb->header();
    const QPointF before = kb->position();
    const QPoint start = header->mapToGlobal(QPoint(60, 18));
    QTest::mousePress(header, Qt::LeftButton, {}, header->mapFromGlobal(start));
    QTest::mouseMove(header, header->mapFromGlobal(start + QPoint(50, 25)));
    QTest::mouseMove(header, header->mapFromGlobal(start + QPoint(100, 50)));
    QTest::mouseRelease(header, Qt::LeftButton, {}, header->mapFromGlobal(start + QPoint(100, 50)));
    settle();
    ASSERT_TRUE(scope->keyboardPosition().has_value());
    const QPointF dragged = *scope->keyboardPosition();
    EXPECT_EQ(dragged, before + QPointF(100, 50));
    EXPECT_TRUE(name->hasFocus());
    EXPECT_TRUE(scope->isVisible());

    tap(kb->header()->hideButton());
    tap(name);
    ASSERT_TRUE(scope->isVisible());
    EXPECT_EQ(scope->keyboard()->keyboardSize(), QSizeF(380, 220));
    EXPECT_EQ(scope->keyboard()->position(), dragged);
}

TEST_F(OnScreenKeyboardScopeTest, MovesOffAFieldItWouldCover)
{
    auto* low = new QLineEdit(window.get());
    low->setGeometry(500, 650, 300, 32);
    low->show();
    tap(low);
    ASSERT_TRUE(scope->isVisible());
    settle();
    const QRect field = low->geometry().adjusted(-14, -14, 14, 14);
    EXPECT_FALSE(scope->keyboardPosition()
                 && QRectF(*scope->keyboardPosition(), scope->keyboardSize()).intersects(field));
    ASSERT_TRUE(scope->keyboardPosition().has_value());
    EXPECT_EQ(*scope->keyboardPosition(), QPointF(370, 650 - 14 - 275 - 12));
}

TEST_F(OnScreenKeyboardScopeTest, StaysLeftToRightInArabicAndInsideAShrunkWindow)
{
    window->setLayoutDirection(Qt::RightToLeft);
    tap(name);
    ASSERT_TRUE(scope->isVisible());
    DraggableKeyboard* kb = scope->keyboard();
    KeyboardHeader* header = kb->header();
    EXPECT_GT(header->hideButton()->x(), header->shrinkButton()->x())
        << "buttons stay at the right";
    EXPECT_EQ(header->hideButton()->geometry().right(), kb->width() - 4 - 1);
    EXPECT_EQ(kb->grip()->geometry().bottomRight(), kb->rect().bottomRight());

    window->resize(700, 450);
    settle();
    EXPECT_EQ(kb->keyboardSize(), QSizeF(540, 275)) << "the size is not reduced";
    EXPECT_TRUE(QRect(QPoint(0, 0), window->size())
                    .contains(QRect(kb->position().toPoint(), QSize(540, 275))));
}

TEST_F(OnScreenKeyboardScopeTest, ScrollsTheFieldToThirtyPercentOfTheView)
{
    const bool motion = AppTheme::motionEnabled();
    AppTheme::setMotionEnabled(false);
    auto* area = new QScrollArea(window.get());
    area->setGeometry(800, 100, 400, 300);
    auto* content = new QWidget;
    content->resize(380, 2000);
    auto* deep = new QLineEdit(content);
    deep->setGeometry(10, 1000, 300, 30);
    area->setWidget(content);
    area->show();
    area->verticalScrollBar()->setValue(900);
    settle();
    tap(deep);
    ASSERT_TRUE(scope->isVisible());
    settle();
    const int viewport = area->viewport()->height();
    EXPECT_EQ(area->verticalScrollBar()->value(), int(std::lround(1000 - (viewport - 30) * 0.3)));
    AppTheme::setMotionEnabled(motion);
}

TEST_F(OnScreenKeyboardScopeTest, FollowsThePreferencesStore)
{
    testing::TempFolders folders;
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("preferences.json")));
    scope->bindPreferences(&prefs);
    tap(name);
    EXPECT_FALSE(scope->isVisible()) << "off by default";
    ASSERT_TRUE(prefs.setBool(QStringLiteral("ui_onscreen_keyboard_v1"), true));
    settle();
    tap(name);
    EXPECT_TRUE(scope->isVisible());
    ASSERT_TRUE(prefs.setBool(QStringLiteral("ui_onscreen_keyboard_v1"), false));
    settle();
    EXPECT_FALSE(scope->isVisible());
}

} // namespace
} // namespace varnek
