#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

#include "platform/app_router.h"
#include "platform/router_view.h"

namespace varnek {
namespace {

// Stands in for the main shell: a side rail beside the page area, the rail following
// the router's location the way the real one marks the open module.
class FakeShell : public QWidget
{
public:
    FakeShell(AppRouter& router, QWidget* pageArea)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        rail = new QListWidget(this);
        rail->setFixedWidth(180);
        rail->setFocusPolicy(Qt::NoFocus);
        rail->setStyleSheet(QStringLiteral(
            "QListWidget { background: #1f2a44; color: #e8ecf5; border: none; padding-top: 12px; }"
            "QListWidget::item { padding: 10px 16px; border: none; }"
            "QListWidget::item:selected { background: #3b82f6; color: white; }"));
        for (const char* module : {"/pos", "/orders", "/products", "/settings"})
            rail->addItem(QString::fromLatin1(module));
        row->addWidget(rail);
        row->addWidget(pageArea, 1);
        const auto mark = [this](const QString& location) {
            const QString module =
                QLatin1Char('/')
                + location.section(QLatin1Char('/'), 1, 1).section(QLatin1Char('?'), 0, 0);
            const QList<QListWidgetItem*> items = rail->findItems(module, Qt::MatchExactly);
            rail->setCurrentItem(items.isEmpty() ? nullptr : items.first());
        };
        connect(&router, &AppRouter::locationChanged, this, mark);
        mark(router.currentLocation());
    }

    QListWidget* rail;
};

FakeShell* shellOf(QWidget* page)
{
    for (QWidget* w = page; w; w = w->parentWidget())
        if (auto* shell = dynamic_cast<FakeShell*>(w))
            return shell;
    return nullptr;
}

void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class RouterViewTest : public ::testing::Test
{
protected:
    RouterViewTest() { view.resize(800, 500); }

    std::vector<Route> routes()
    {
        const PageFactory page = [this](const RouteMatch& m) { return buildPage(m); };
        return {
            route("/login", page),
            route("/bare"), // in the table before its page exists
            shellRoute(
                [this](const RouteMatch&, QWidget* pageArea) -> QWidget* {
                    ++shellsBuilt;
                    return new FakeShell(router, pageArea);
                },
                {
                    route("/pos", page),
                    route("/orders", page, {route(":id", page)}),
                    route("/inside-bare"),
                }),
        };
    }

    // A page with a title, a field to type into and a back button that pops the page
    // from inside its own click.
    QWidget* buildPage(const RouteMatch& m)
    {
        ++pagesBuilt;
        auto* page = new QWidget;
        page->setObjectName(m.location);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(24, 24, 24, 24);
        auto* title = new QLabel(m.location, page);
        title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
        column->addWidget(title);
        auto* field = new QLineEdit(page);
        field->setObjectName(QStringLiteral("field"));
        field->setPlaceholderText(QStringLiteral("Search"));
        column->addWidget(field);
        auto* back = new QPushButton(QStringLiteral("Back"), page);
        back->setObjectName(QStringLiteral("back"));
        QObject::connect(back, &QPushButton::clicked, &router, [this] { router.pop(); });
        column->addWidget(back, 0, Qt::AlignLeft);
        column->addStretch();
        return page;
    }

    QString shown() const
    {
        return view.currentPage() ? view.currentPage()->objectName() : QString();
    }

    int pagesBuilt = 0;
    int shellsBuilt = 0;
    AppRouter router{routes()};
    RouterView view{router};
};

TEST_F(RouterViewTest, ShellSurvivesNavigationBetweenItsChildren)
{
    router.go(QStringLiteral("/pos"));
    const QPointer<FakeShell> shell = shellOf(view.currentPage());
    ASSERT_TRUE(shell);

    const auto expectInsideShell = [&](const char* location) {
        SCOPED_TRACE(location);
        EXPECT_EQ(shown(), QString::fromLatin1(location));
        EXPECT_EQ(shellOf(view.currentPage()), shell.data());
        EXPECT_TRUE(view.currentPage()->isVisibleTo(&view));
    };
    router.go(QStringLiteral("/orders"));
    expectInsideShell("/orders");
    router.push(QStringLiteral("/orders/5"));
    expectInsideShell("/orders/5");
    router.pop();
    expectInsideShell("/orders");
    router.go(QStringLiteral("/orders/7"));
    expectInsideShell("/orders/7");
    router.go(QStringLiteral("/inside-bare"));
    expectInsideShell("routerPlaceholderPage");
    EXPECT_EQ(shellsBuilt, 1);

    // Over a page outside the shell, the shell stays beneath and is found again.
    router.push(QStringLiteral("/login"));
    EXPECT_EQ(shellOf(view.currentPage()), nullptr);
    EXPECT_FALSE(shell->isVisibleTo(&view));
    router.pop();
    EXPECT_EQ(shellOf(view.currentPage()), shell.data());

    // Leaving the shell for good ends it; coming back builds a new one.
    router.go(QStringLiteral("/login"));
    runDeferredDeletes();
    EXPECT_TRUE(shell.isNull());
    router.go(QStringLiteral("/pos"));
    EXPECT_EQ(shellsBuilt, 2);
}

TEST_F(RouterViewTest, PoppedPagesAreDeletedAndPagesBeneathKept)
{
    router.go(QStringLiteral("/orders"));
    const QPointer<QWidget> orders = view.currentPage();
    orders->findChild<QLineEdit*>()->setText(QStringLiteral("typed before the push"));

    router.push(QStringLiteral("/orders/5"));
    const QPointer<QWidget> pushed = view.currentPage();
    const int builtBeforePop = pagesBuilt;
    router.pop();
    runDeferredDeletes();
    EXPECT_TRUE(pushed.isNull());
    EXPECT_EQ(view.currentPage(), orders.data());
    EXPECT_EQ(orders->findChild<QLineEdit*>()->text(), QStringLiteral("typed before the push"));
    EXPECT_EQ(pagesBuilt, builtBeforePop);

    // A child route's page over its parent's: popping it keeps the parent's.
    router.go(QStringLiteral("/orders/7"));
    const QPointer<QWidget> child = view.currentPage();
    router.pop();
    runDeferredDeletes();
    EXPECT_TRUE(child.isNull());
    EXPECT_EQ(view.currentPage(), orders.data());

    router.go(QStringLiteral("/pos"));
    runDeferredDeletes();
    EXPECT_TRUE(orders.isNull());
}

TEST_F(RouterViewTest, PageWithoutARouteOpensOverThePageAndPopsBackToIt)
{
    router.go(QStringLiteral("/orders"));
    const QPointer<QWidget> orders = view.currentPage();
    const QPointer<FakeShell> shell = shellOf(orders);
    orders->findChild<QLineEdit*>()->setText(QStringLiteral("typed before the push"));

    QList<QVariantMap> received;
    const PageFactory preview = [&](const RouteMatch& m) -> QWidget* {
        received.append(m.arguments);
        auto* page = buildPage(m);
        page->setObjectName(QStringLiteral("preview %1").arg(received.size()));
        return page;
    };
    const QByteArray pdf("%PDF-1.4", 8);
    router.pushPage(QStringLiteral("InvoicePreviewPage"), preview,
                    {{QStringLiteral("orderId"), qint64(7)}, {QStringLiteral("bytes"), pdf}});
    const QPointer<QWidget> first = view.currentPage();
    EXPECT_EQ(shown(), QStringLiteral("preview 1"));
    EXPECT_EQ(shellOf(first), shell.data()) << "inside the shell, with the rail still beside it";
    EXPECT_EQ(shell->rail->currentItem()->text(), QStringLiteral("/orders"));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].value(QStringLiteral("orderId")).toLongLong(), 7);
    EXPECT_EQ(received[0].value(QStringLiteral("bytes")).toByteArray(), pdf);

    first->findChild<QLineEdit*>()->setText(QStringLiteral("typed in the first preview"));
    router.pushPage(QStringLiteral("InvoicePreviewPage"), preview);
    const QPointer<QWidget> second = view.currentPage();
    EXPECT_EQ(shown(), QStringLiteral("preview 2"));
    EXPECT_EQ(received.size(), 2);

    // Its own back button pops it; the page beneath is the one left, not a new one.
    const int built = pagesBuilt;
    QTest::mouseClick(second->findChild<QPushButton*>(QStringLiteral("back")), Qt::LeftButton);
    EXPECT_EQ(view.currentPage(), first.data());
    EXPECT_EQ(first->findChild<QLineEdit*>()->text(), QStringLiteral("typed in the first preview"));
    router.pop();
    runDeferredDeletes();
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(view.currentPage(), orders.data());
    EXPECT_EQ(orders->findChild<QLineEdit*>()->text(), QStringLiteral("typed before the push"));
    EXPECT_EQ(pagesBuilt, built);
    EXPECT_EQ(shellsBuilt, 1);

    // Going elsewhere takes a page without a route with it.
    router.pushPage(QStringLiteral("InvoicePreviewPage"), preview);
    const QPointer<QWidget> third = view.currentPage();
    router.go(QStringLiteral("/pos"));
    runDeferredDeletes();
    EXPECT_TRUE(third.isNull());
    EXPECT_EQ(shown(), QStringLiteral("/pos"));

    // Without a factory, a placeholder names the page.
    router.pushPage(QStringLiteral("LoyaltySettingsPage"), nullptr);
    EXPECT_EQ(shown(), QStringLiteral("routerPlaceholderPage"));
    EXPECT_EQ(view.currentPage()->findChild<QLabel*>()->text(),
              QStringLiteral("LoyaltySettingsPage"));
}

TEST_F(RouterViewTest, PageCanPopItselfFromItsOwnButton)
{
    router.go(QStringLiteral("/pos"));
    router.push(QStringLiteral("/orders/5"));
    const QPointer<QWidget> pushed = view.currentPage();
    QTest::mouseClick(pushed->findChild<QPushButton*>(QStringLiteral("back")), Qt::LeftButton);
    EXPECT_EQ(shown(), QStringLiteral("/pos"));
    runDeferredDeletes();
    EXPECT_TRUE(pushed.isNull());
}

TEST_F(RouterViewTest, NewQueryBuildsANewPage)
{
    router.go(QStringLiteral("/pos?table=1"));
    const QPointer<QWidget> first = view.currentPage();
    router.go(QStringLiteral("/pos?table=1"));
    EXPECT_EQ(view.currentPage(), first.data());

    router.go(QStringLiteral("/pos?table=2"));
    EXPECT_NE(view.currentPage(), first.data());
    EXPECT_EQ(shown(), QStringLiteral("/pos?table=2"));
    runDeferredDeletes();
    EXPECT_TRUE(first.isNull());
}

TEST_F(RouterViewTest, FallbackPages)
{
    router.go(QStringLiteral("/bare"));
    EXPECT_EQ(shown(), QStringLiteral("routerPlaceholderPage"));
    EXPECT_EQ(view.currentPage()->findChild<QLabel*>()->text(), QStringLiteral("/bare"));

    router.go(QStringLiteral("/nowhere"));
    EXPECT_EQ(shown(), QStringLiteral("routerErrorPage"));
    EXPECT_EQ(shellOf(view.currentPage()), nullptr);

    router.setErrorPageFactory([](const RouteMatch& m) {
        auto* page = new QLabel(m.errorText);
        page->setObjectName(QStringLiteral("shopErrorPage"));
        return page;
    });
    router.go(QStringLiteral("/still-nowhere"));
    EXPECT_EQ(shown(), QStringLiteral("shopErrorPage"));
    const auto* custom = static_cast<QLabel*>(view.currentPage());
    EXPECT_TRUE(custom->text().contains(QStringLiteral("/still-nowhere")));
}

TEST_F(RouterViewTest, FocusGoesToThePageOnTop)
{
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    const auto focusedIn = [&] {
        QWidget* focused = QApplication::focusWidget();
        return focused && view.currentPage()->isAncestorOf(focused);
    };

    router.go(QStringLiteral("/pos"));
    EXPECT_TRUE(focusedIn());
    QWidget* posBack = view.currentPage()->findChild<QPushButton*>(QStringLiteral("back"));
    posBack->setFocus();

    router.push(QStringLiteral("/orders/5"));
    EXPECT_TRUE(focusedIn());

    router.pop();
    EXPECT_EQ(QApplication::focusWidget(), posBack) << "back where the user left the page";
}

// Renders the view with a shell into the build folder; open the picture to check it.
TEST_F(RouterViewTest, RendersShellAndPage)
{
    router.go(QStringLiteral("/orders/42"));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QImage picture = view.grab().toImage();
    const QString path = QCoreApplication::applicationDirPath()
                         + QStringLiteral("/router_view.png");
    ASSERT_TRUE(picture.save(path)) << path.toStdString();
    const FakeShell* shell = shellOf(view.currentPage());
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->rail->currentItem()->text(), QStringLiteral("/orders"));
    EXPECT_EQ(view.currentPage()->mapTo(&view, QPoint(0, 0)), QPoint(180, 0));
}

} // namespace
} // namespace varnek

namespace varnek {
namespace {

// A page that throws while it is built, reached from a click, leaves the program running
// and shows a page in its place, the router's own when it has one; a throwing shell only
// loses its frame.
TEST(RouterViewFailures, AThrowingPageOrShellIsReplacedNotLetThrough)
{
    const PageFactory throwing = [](const RouteMatch&) -> QWidget* {
        throw std::runtime_error("no such column: price");
    };
    const PageFactory start = [](const RouteMatch&) -> QWidget* {
        return new QPushButton(QStringLiteral("Open"));
    };
    bool shellThrows = false;
    AppRouter router({
        route("/start", start),
        route("/broken", throwing),
        shellRoute(
            [&shellThrows](const RouteMatch&, QWidget* pageArea) -> QWidget* {
                auto* frame = new QWidget;
                auto* row = new QHBoxLayout(frame);
                row->addWidget(pageArea);
                if (shellThrows) {
                    delete frame; // takes the page area down with it, as a half-built one does
                    throw std::runtime_error("shell failed");
                }
                return frame;
            },
            {route("/inside", start)}),
    });
    RouterView view(router);
    router.go(QStringLiteral("/start"));
    auto* open = qobject_cast<QPushButton*>(view.currentPage());
    ASSERT_NE(open, nullptr);
    QObject::connect(open, &QPushButton::clicked, &router,
                     [&router] { router.push(QStringLiteral("/broken")); });
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_NE(view.currentPage(), nullptr);
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("routerFailedPage"));
    const QStringList texts = [&] {
        QStringList all;
        for (const QLabel* label : view.currentPage()->findChildren<QLabel*>())
            all << label->text();
        return all;
    }();
    EXPECT_TRUE(texts.contains(QStringLiteral("no such column: price")))
        << texts.join('|').toStdString();

    QString seenPage;
    QString seenError;
    router.setFailedPageFactory(
        [&](const RouteMatch&, const QString& page, const QString& error) -> QWidget* {
            seenPage = page;
            seenError = error;
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("appFailedPage"));
            return w;
        });
    router.pop();
    router.pushPage(QStringLiteral("BrokenPage"), throwing);
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("appFailedPage"));
    EXPECT_EQ(seenPage, QStringLiteral("BrokenPage"));
    EXPECT_EQ(seenError, QStringLiteral("no such column: price"));
    router.pop();
    EXPECT_EQ(view.currentPage(), open);

    shellThrows = true;
    router.go(QStringLiteral("/inside"));
    ASSERT_NE(qobject_cast<QPushButton*>(view.currentPage()), nullptr);
    EXPECT_TRUE(view.currentPage()->isVisibleTo(&view));
}

} // namespace
} // namespace varnek
