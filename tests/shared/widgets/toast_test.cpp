#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <vector>

#include "core/theme/app_theme.h"
#include "core/ui/material_icon.h"
#include "core/ui/toast.h"

namespace varnek {
namespace {

using std::chrono::milliseconds;

// Display timers that only move when the test says so.
class ManualTimers
{
public:
    struct Entry
    {
        qint64 due;
        std::function<void()> fire;
        bool alive = true;
    };

    class Timer final : public ToastTimer
    {
    public:
        explicit Timer(ManualTimers& owner) : m_owner(owner) {}
        ~Timer() override
        {
            if (m_index >= 0)
                m_owner.m_entries[static_cast<size_t>(m_index)].alive = false;
        }
        void start(milliseconds duration, std::function<void()> fire) override
        {
            m_index = static_cast<int>(m_owner.m_entries.size());
            m_owner.m_entries.push_back({m_owner.m_now + duration.count(), std::move(fire)});
        }

    private:
        ManualTimers& m_owner;
        int m_index = -1;
    };

    void advance(qint64 ms)
    {
        m_now += ms;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].alive && m_entries[i].due <= m_now) {
                m_entries[i].alive = false;
                auto fire = m_entries[i].fire;
                fire();
            }
        }
    }

private:
    qint64 m_now = 0;
    std::vector<Entry> m_entries;
};

class ToastTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Toast::setTimerFactory([this] { return std::make_unique<ManualTimers::Timer>(timers); });
        AppTheme::setMotionEnabled(false); // the card stands at its place at once
        window.resize(800, 600);
        window.show();
    }
    void TearDown() override
    {
        Toast::dismiss();
        Toast::setTimerFactory({});
        AppTheme::setMotionEnabled(true);
    }

    QString shownMessage() const
    {
        QWidget* view = Toast::current();
        if (!view)
            return {};
        return view->findChild<QLabel*>(QStringLiteral("vkToastMessage"))->text();
    }

    ManualTimers timers;
    QWidget window;
};

TEST_F(ToastTest, EachKindStaysForItsOwnTime)
{
    struct Case
    {
        const char* name;
        void (*show)(QWidget*, const QString&);
        qint64 shownFor;
    };
    const Case cases[] = {
        {"success", &Toast::success, 1800},
        {"info", &Toast::info, 1800},
        {"warning", &Toast::warning, 3000},
        {"error", &Toast::error, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show(&window, QStringLiteral("Saved"));
        ASSERT_EQ(shownMessage(), QStringLiteral("Saved"));
        EXPECT_EQ(Toast::current()->parentWidget(), &window);
        timers.advance(c.shownFor - 1);
        EXPECT_NE(Toast::current(), nullptr);
        timers.advance(1);
        EXPECT_EQ(Toast::current(), nullptr);
    }
}

TEST_F(ToastTest, ANewToastReplacesTheOldAndOutlivesTheOldTimer)
{
    Toast::error(&window, QStringLiteral("first"));
    QPointer<QWidget> first = Toast::current();
    timers.advance(1000);
    Toast::error(&window, QStringLiteral("second"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(window.findChildren<QWidget*>(QStringLiteral("vkToast")).size(), 1);
    EXPECT_EQ(shownMessage(), QStringLiteral("second"));
    // The first toast's three seconds end here; the second has 1 s left.
    timers.advance(2000);
    EXPECT_EQ(shownMessage(), QStringLiteral("second"));
    timers.advance(999);
    EXPECT_EQ(shownMessage(), QStringLiteral("second"));
    timers.advance(1);
    EXPECT_EQ(Toast::current(), nullptr);
}

TEST_F(ToastTest, TheActionRunsOnceAndRemovesTheToast)
{
    int runs = 0;
    Toast::withAction(&window, QStringLiteral("Undo"), materialIcon(u"info", Qt::black),
                      QColor(Qt::darkGreen), QStringLiteral("Status changed"), [&runs] { ++runs; });
    auto* button = Toast::current()->findChild<QPushButton*>(QStringLiteral("vkToastAction"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Undo"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Toast::current(), nullptr);
    timers.advance(5000);
    EXPECT_EQ(runs, 1);
}

TEST_F(ToastTest, AnActionToastLastsItsGivenDuration)
{
    Toast::withAction(&window, QStringLiteral("Undo"), materialIcon(u"info", Qt::black),
                      QColor(Qt::blue), QStringLiteral("Status changed"), [] {});
    timers.advance(3999);
    EXPECT_NE(Toast::current(), nullptr);
    timers.advance(1);
    EXPECT_EQ(Toast::current(), nullptr);

    Toast::withAction(
        &window, QStringLiteral("Undo"), materialIcon(u"info", Qt::black), QColor(Qt::blue),
        QStringLiteral("Status changed"), [] {}, milliseconds(6000));
    timers.advance(5999);
    EXPECT_NE(Toast::current(), nullptr);
}

TEST_F(ToastTest, ALabelWithoutAnActionShowsNoButton)
{
    Toast::withAction(&window, QStringLiteral("Undo"), materialIcon(u"info", Qt::black),
                      QColor(Qt::blue), QStringLiteral("Status changed"), {});
    ASSERT_NE(Toast::current(), nullptr);
    EXPECT_EQ(Toast::current()->findChild<QPushButton*>(), nullptr);
}

TEST_F(ToastTest, DismissRemovesAtOnceAndALateTimerIsHarmless)
{
    Toast::success(&window, QStringLiteral("Saved"));
    Toast::dismiss();
    EXPECT_EQ(Toast::current(), nullptr);
    timers.advance(5000);
    EXPECT_EQ(Toast::current(), nullptr);
    Toast::dismiss(); // nothing on screen: nothing to do
}

TEST_F(ToastTest, NoWindowShowsNothingButStillRemovesTheOldToast)
{
    Toast::success(&window, QStringLiteral("Saved"));
    Toast::error(nullptr, QStringLiteral("lost"));
    EXPECT_EQ(Toast::current(), nullptr);
}

TEST_F(ToastTest, SitsCentredTwentyFourAboveTheBottomOrAKeyboard)
{
    Toast::info(&window, QStringLiteral("Hello"));
    QWidget* view = Toast::current();
    const QRect card = view->geometry();
    EXPECT_EQ(card.bottom() + 1, 600 - 24);
    EXPECT_NEAR(card.center().x(), 400, 1);

    Toast::setBottomInset(&window, 250);
    const QRect raised = Toast::current()->geometry();
    EXPECT_EQ(raised.bottom() + 1, 600 - 250 - 24);
    Toast::setBottomInset(&window, 0);
}

TEST_F(ToastTest, ALongMessageWrapsInsideTheWidestCard)
{
    const QString longText =
        QStringLiteral("The order could not be saved because the network went away ").repeated(4);
    Toast::error(&window, longText);
    QWidget* view = Toast::current();
    const QRect card = view->geometry();
    EXPECT_EQ(card.width(), 488);
    auto* message = view->findChild<QLabel*>(QStringLiteral("vkToastMessage"));
    EXPECT_LE(message->geometry().right(), view->width());
    EXPECT_GT(message->height(), 2 * message->fontMetrics().height());

    // A narrow window keeps 16 free on each side.
    window.resize(360, 600);
    const QRect narrow = Toast::current()->geometry();
    EXPECT_EQ(narrow.width(), 360 - 32);
    EXPECT_EQ(narrow.left(), 16);
}

TEST_F(ToastTest, RightToLeftPutsTheIconOnTheRight)
{
    window.setLayoutDirection(Qt::RightToLeft);
    Toast::success(&window, QStringLiteral("تم الحفظ"));
    QWidget* view = Toast::current();
    auto* message = view->findChild<QLabel*>(QStringLiteral("vkToastMessage"));
    const auto labels = view->findChildren<QLabel*>();
    QLabel* icon = labels.front() == message ? labels.back() : labels.front();
    EXPECT_GT(icon->x(), message->x());
}

TEST_F(ToastTest, TapsBesideTheCardReachThePage)
{
    auto* page = new QPushButton(&window);
    page->setGeometry(window.rect());
    page->show();
    Toast::info(&window, QStringLiteral("Hello"));
    QWidget* toast = Toast::current();
    toast->raise();
    const QRect card = toast->geometry();
    // Inside the shadow, just beside and just below the card, the page takes the tap.
    EXPECT_EQ(window.childAt(QPoint(card.left() - 4, card.center().y())), page);
    EXPECT_EQ(window.childAt(QPoint(card.center().x(), card.bottom() + 5)), page);
    QWidget* hit = window.childAt(card.center());
    EXPECT_TRUE(hit == toast || toast->isAncestorOf(hit));
}

TEST_F(ToastTest, AWindowClosingTakesItsToastAlong)
{
    auto* other = new QWidget;
    other->resize(400, 300);
    other->show();
    Toast::warning(other, QStringLiteral("Low stock"));
    ASSERT_NE(Toast::current(), nullptr);
    delete other;
    EXPECT_EQ(Toast::current(), nullptr);
    timers.advance(5000);
    Toast::dismiss();
}

TEST_F(ToastTest, TheEntranceEndsAtTheCardsPlace)
{
    AppTheme::setMotionEnabled(true);
    Toast::success(&window, QStringLiteral("Saved"));
    QWidget* view = Toast::current();
    const int start = view->y();
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->graphicsEffect() == nullptr; }, 5000));
    EXPECT_LT(view->y(), start);
    const QRect card = view->geometry();
    EXPECT_EQ(card.bottom() + 1, 600 - 24);
}

} // namespace
} // namespace varnek
