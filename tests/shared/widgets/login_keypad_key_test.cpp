#include <gtest/gtest.h>

#include "shared/widgets/login_keypad_key.h"

#include <QSignalSpy>
#include <QTest>

namespace varnek {
namespace {

TEST(LoginKeypadKeySizes, LabelAndIconFollowTheHeightWithinLimits)
{
    struct Case
    {
        double height;
        double label;
        double icon;
    };
    const Case cases[] = {
        {40, 22, 19.8}, // 20 raised to 22; icon 0.9 x 22
        {60, 30, 27},
        {80, 34, 28}, // 40 lowered to 34; icon 30.6 lowered to 28
        {20, 22, 19.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_DOUBLE_EQ(LoginKeypadKey::labelSizeFor(c.height), c.label);
        EXPECT_DOUBLE_EQ(LoginKeypadKey::iconSizeFor(c.height), c.icon);
    }
}

TEST(LoginKeypadKeyLook, FillBorderAndContentByState)
{
    struct Case
    {
        const char* name;
        QString label;
        bool disabled;
        bool accent;
        QColor fill;
        QColor border;
        QColor content;
    };
    const auto white = [](double a) { return QColor::fromRgbF(1, 1, 1, float(a)); };
    QColor blue = QColor::fromRgba(0xFF1E45E0);
    blue.setAlphaF(0.85f);
    const Case cases[] = {
        {"digit", QStringLiteral("1"), false, false, white(0.08), white(0.10), white(1)},
        {"disabled digit", QStringLiteral("1"), true, false, white(0.03), white(0.04), white(0.25)},
        {"accented icon", QString(), false, true, blue, white(0.10), white(1)},
        {"accented but disabled", QString(), true, true, white(0.03), white(0.04), white(0.25)},
        {"plain icon", QString(), false, false, white(0.08), white(0.10),
         QColor::fromRgba(0xFF5B82FF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginKeypadKey key(c.label, QIcon(), QSizeF(80, 64));
        key.setDisabledKey(c.disabled);
        key.setAccent(c.accent);
        EXPECT_EQ(key.cardFill(), c.fill);
        EXPECT_EQ(key.cardBorder(), c.border);
        EXPECT_EQ(key.contentColour(), c.content);
    }
}

TEST(LoginKeypadKeyPress, TapsOnceOnReleaseOnlyWhenEnabled)
{
    LoginKeypadKey key(QStringLiteral("5"), QIcon(), QSizeF(80, 64));
    key.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&key));
    EXPECT_EQ(key.focusPolicy(), Qt::StrongFocus) << "the pad can be used from the keyboard";
    QSignalSpy tapped(&key, &LoginKeypadKey::tapped);
    QTest::mousePress(&key, Qt::LeftButton);
    QTest::qWait(800);
    EXPECT_EQ(tapped.count(), 0) << "nothing while held, no repeat";
    QTest::mouseRelease(&key, Qt::LeftButton);
    EXPECT_EQ(tapped.count(), 1);

    key.setDisabledKey(true);
    QTest::mouseClick(&key, Qt::LeftButton);
    EXPECT_EQ(tapped.count(), 1) << "a disabled key has no tap action";
}

} // namespace
} // namespace varnek
