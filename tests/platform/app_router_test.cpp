#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/app_router.h"

namespace varnek {
namespace {

// The shell factory is never called by the router itself; it only marks the route.
QWidget* noShell(const RouteMatch&, QWidget* pageArea) { return pageArea; }

// A small table shaped like the app's: pages outside the shell, the rest inside it.
std::vector<Route> shopRoutes()
{
    return {
        route("/login").named("login"),
        route("/"),
        shellRoute(
            noShell,
            {
                route("/pos").named("pos"),
                route("/orders", {},
                      {
                          route(":id", {}, {route("edit").named("order_edit")}).named("order"),
                          // Declared after ":id", which takes "new" first.
                          route("new"),
                      })
                    .named("orders"),
                route("/products", {}, {route("edit/:id").named("product_edit")}),
                route("/kitchen/floor-designer"),
                route("/search/:term").named("search"),
            }),
    };
}

QString describeChain(const RouteMatch& match)
{
    QStringList parts;
    for (const Route* r : match.routes)
        parts.append(r->isShell() ? QStringLiteral("shell") : r->path);
    return parts.join(QStringLiteral(" > "));
}

QString describe(const QMap<QString, QString>& values)
{
    QStringList parts;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        parts.append(it.key() + QLatin1Char('=') + it.value());
    return parts.join(QLatin1Char(','));
}

// ---------------------------------------------------------------------------------------
// Matching

struct MatchCase
{
    const char* name;
    const char* location;
    const char* chain; // empty when nothing matches
    const char* params;
    const char* query;
    const char* matchedLocation;
    const char* keptLocation;
    RouteError error = RouteError::None;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class MatchTest : public ::testing::TestWithParam<MatchCase>
{};

TEST_P(MatchTest, Resolves)
{
    const MatchCase& c = GetParam();
    AppRouter router(shopRoutes());
    const RouteMatch m = router.match(QString::fromUtf8(c.location));
    EXPECT_EQ(describeChain(m), QString::fromUtf8(c.chain));
    EXPECT_EQ(describe(m.pathParameters), QString::fromUtf8(c.params));
    EXPECT_EQ(describe(m.queryParameters), QString::fromUtf8(c.query));
    EXPECT_EQ(m.matchedLocation, QString::fromUtf8(c.matchedLocation));
    EXPECT_EQ(m.location, QString::fromUtf8(c.keptLocation));
    EXPECT_EQ(m.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchTest,
    ::testing::Values(
        MatchCase{"outsideTheShell", "/login", "/login", "", "", "/login", "/login"},
        MatchCase{"root", "/", "/", "", "", "/", "/"},
        MatchCase{"emptyIsRoot", "", "/", "", "", "/", "/"},
        MatchCase{"insideTheShell", "/pos", "shell > /pos", "", "", "/pos", "/pos"},
        MatchCase{"childWithParameter", "/orders/42", "shell > /orders > :id", "id=42", "",
                  "/orders/42", "/orders/42"},
        MatchCase{"grandchild", "/orders/42/edit", "shell > /orders > :id > edit", "id=42", "",
                  "/orders/42/edit", "/orders/42/edit"},
        MatchCase{"firstDeclaredWins", "/orders/new", "shell > /orders > :id", "id=new", "",
                  "/orders/new", "/orders/new"},
        MatchCase{"multiSegmentChild", "/products/edit/7", "shell > /products > edit/:id", "id=7",
                  "", "/products/edit/7", "/products/edit/7"},
        MatchCase{"trailingSlash", "/orders/42/", "shell > /orders > :id", "id=42", "",
                  "/orders/42", "/orders/42"},
        MatchCase{"trailingSlashBeforeQuery", "/pos/?a=1", "shell > /pos", "", "a=1", "/pos",
                  "/pos?a=1"},
        MatchCase{"queryDecoded", "/pos?table=7&label=Caf%C3%A9+Noir&sum=1%2B1&flag",
                  "shell > /pos", "", "flag=,label=Café Noir,sum=1+1,table=7", "/pos",
                  "/pos?table=7&label=Caf%C3%A9+Noir&sum=1%2B1&flag"},
        MatchCase{"lastRepeatedKeyWins", "/pos?a=1&a=2", "shell > /pos", "", "a=2", "/pos",
                  "/pos?a=1&a=2"},
        MatchCase{"fragmentIsNotPath", "/pos#top", "shell > /pos", "", "", "/pos", "/pos#top"},
        MatchCase{"escapedSlashStaysInParameter", "/search/caf%C3%A9%2Fbar",
                  "shell > /search/:term", "term=café/bar", "", "/search/caf%C3%A9%2Fbar",
                  "/search/caf%C3%A9%2Fbar"},
        MatchCase{"arabicParameter", "/search/%D8%B4%D8%A7%D9%8A", "shell > /search/:term",
                  "term=شاي", "", "/search/%D8%B4%D8%A7%D9%8A", "/search/%D8%B4%D8%A7%D9%8A"},
        MatchCase{"escapedLiteral", "/kitchen/floor%2Ddesigner", "shell > /kitchen/floor-designer",
                  "", "", "/kitchen/floor%2Ddesigner", "/kitchen/floor%2Ddesigner"},
        MatchCase{"noRoute", "/nowhere?x=1", "", "", "x=1", "/nowhere", "/nowhere?x=1",
                  RouteError::NotFound},
        MatchCase{"parentAloneIsNoMatchForLongerPath", "/orders/42/delete", "", "", "",
                  "/orders/42/delete", "/orders/42/delete", RouteError::NotFound},
        MatchCase{"emptyParameter", "/orders//edit", "", "", "", "/orders//edit", "/orders//edit",
                  RouteError::NotFound},
        MatchCase{"missingParameter", "/search", "", "", "", "/search", "/search",
                  RouteError::NotFound},
        MatchCase{"caseSensitive", "/POS", "", "", "", "/POS", "/POS", RouteError::NotFound}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------
// Redirects

// What the app's redirect reads: whether someone is signed in, with the signal the auth
// state holder gives on every change.
class FakeSession : public QObject
{
    Q_OBJECT
public:
    bool signedIn = false;
    void setSignedIn(bool in)
    {
        signedIn = in;
        Q_EMIT changed();
    }
Q_SIGNALS:
    void changed();
};

class RedirectFixture : public ::testing::Test
{
protected:
    RedirectFixture() : router(routes())
    {
        router.setRedirect([this](const RouteMatch& m) -> std::optional<QString> {
            const bool atLogin = m.matchedLocation == QLatin1String("/login");
            if (!session.signedIn)
                return atLogin ? std::nullopt : std::optional<QString>(QStringLiteral("/login"));
            if (atLogin || m.matchedLocation == QLatin1String("/cash_register"))
                return QStringLiteral("/pos");
            return std::nullopt;
        });
        router.refreshWhen(&session, &FakeSession::changed);
    }

    std::vector<Route> routes()
    {
        return {
            route("/login"),
            shellRoute(
                noShell,
                {
                    route("/pos"),
                    route("/orders", {}, {route(":id")}),
                    route("/wallet"),
                    route("/cash_register"),
                    route("/cash_management").withRedirect(redirectTo("/wallet")),
                    // Its own redirect leads to a path the global one moves on.
                    route("/old_till").withRedirect(redirectTo("/cash_register")),
                    // A parent's redirect sees its children's parameters.
                    route("/archive", {}, {route(":id")})
                        .withRedirect([](const RouteMatch& m) -> std::optional<QString> {
                            return QStringLiteral("/orders/") + m.param(QStringLiteral("id"));
                        }),
                    route("/gone").withRedirect(redirectTo("/nowhere")),
                    route("/ping").withRedirect(redirectTo("/ping/")), // the same place
                    route("/ding").withRedirect(redirectTo("/dong")),
                    route("/dong").withRedirect(redirectTo("/ding")),
                    route("/step/:n").withRedirect([this](const RouteMatch& m) {
                        const int n = m.param(QStringLiteral("n")).toInt();
                        return n < lastStep
                                   ? std::optional<QString>(QStringLiteral("/step/%1").arg(n + 1))
                                   : std::nullopt;
                    }),
                }),
        };
    }

    int lastStep = 1000000;
    FakeSession session;
    AppRouter router;
};

struct RedirectCase
{
    const char* name;
    bool signedIn;
    const char* from;
    const char* to;
    RouteError error = RouteError::None;
};

void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

class RouterRedirectTest : public RedirectFixture,
                           public ::testing::WithParamInterface<RedirectCase>
{};

TEST_P(RouterRedirectTest, EndsAt)
{
    const RedirectCase& c = GetParam();
    session.signedIn = c.signedIn;
    router.go(QString::fromUtf8(c.from));
    EXPECT_EQ(router.currentLocation(), QString::fromUtf8(c.to));
    EXPECT_EQ(router.currentMatch().error, c.error)
        << router.currentMatch().errorText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RouterRedirectTest,
    ::testing::Values(
        RedirectCase{"signedOutGoesToLogin", false, "/orders/5?x=1", "/login"},
        RedirectCase{"signedOutStaysOnLogin", false, "/login", "/login"},
        RedirectCase{"signedOutUnknownPathGoesToLogin", false, "/nowhere", "/login"},
        RedirectCase{"globalRunsBeforeRouteRedirect", false, "/cash_management", "/login"},
        RedirectCase{"signedInLeavesLogin", true, "/login", "/pos"},
        RedirectCase{"global", true, "/cash_register", "/pos"},
        RedirectCase{"route", true, "/cash_management", "/wallet"},
        RedirectCase{"routeThenGlobal", true, "/old_till", "/pos"},
        RedirectCase{"parentRouteSeesChildParameter", true, "/archive/9", "/orders/9"},
        RedirectCase{"staysWithQuery", true, "/orders?page=2", "/orders?page=2"},
        RedirectCase{"answerEqualToLocationStays", true, "/ping", "/ping"},
        RedirectCase{"toUnknownPath", true, "/gone", "/nowhere", RouteError::NotFound},
        RedirectCase{"loop", true, "/ding", "/ding", RouteError::RedirectLoop},
        RedirectCase{"endless", true, "/step/1", "/step/1", RouteError::TooManyRedirects}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RedirectFixture, LimitCountsRedirectsNotLocations)
{
    session.signedIn = true;
    lastStep = 4; // /step/1 -> 2 -> 3 -> 4: three redirects
    router.setRedirectLimit(3);
    router.go(QStringLiteral("/step/1"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/step/4"));
    EXPECT_FALSE(router.currentMatch().isError());

    router.setRedirectLimit(2);
    router.go(QStringLiteral("/step/1"));
    EXPECT_EQ(router.currentMatch().error, RouteError::TooManyRedirects);
}

TEST_F(RedirectFixture, LoopErrorNamesTheTrail)
{
    session.signedIn = true;
    router.go(QStringLiteral("/ding"));
    EXPECT_TRUE(router.currentMatch().errorText.contains(QStringLiteral("/ding => /dong => /ding")))
        << router.currentMatch().errorText.toStdString();
}

TEST_F(RedirectFixture, RefreshFollowsTheSession)
{
    session.signedIn = true;
    router.go(QStringLiteral("/orders"));
    router.push(QStringLiteral("/orders/5"));
    QSignalSpy changes(&router, &AppRouter::locationChanged);

    // Nothing the redirect reads has changed: the stack stays as it is.
    router.refresh();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/orders/5"));
    EXPECT_TRUE(router.canPop());
    EXPECT_EQ(changes.count(), 0);

    session.setSignedIn(false);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/login"));
    EXPECT_FALSE(router.canPop());
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toString(), QStringLiteral("/login"));

    session.setSignedIn(true);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/pos"));
}

TEST_F(RedirectFixture, RefreshLeavesAnErrorOnceTheCauseIsGone)
{
    session.signedIn = true;
    router.go(QStringLiteral("/nowhere"));
    ASSERT_EQ(router.currentMatch().error, RouteError::NotFound);
    session.setSignedIn(false);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/login"));
    EXPECT_FALSE(router.currentMatch().isError());
}

TEST_F(RedirectFixture, NavigatingFromARedirectIsIgnored)
{
    session.signedIn = true;
    router.setRedirect([this](const RouteMatch&) -> std::optional<QString> {
        router.go(QStringLiteral("/wallet"));
        return std::nullopt;
    });
    router.go(QStringLiteral("/pos"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/pos"));
}

// ---------------------------------------------------------------------------------------
// Navigation

class NavigationTest : public ::testing::Test
{
protected:
    AppRouter router{shopRoutes()};
    QSignalSpy changes{&router, &AppRouter::locationChanged};
    QSignalSpy stackChanges{&router, &AppRouter::stackChanged};

    QStringList changedTo() const
    {
        QStringList out;
        for (const QList<QVariant>& args : changes)
            out.append(args.at(0).toString());
        return out;
    }
};

TEST_F(NavigationTest, GoSignalsOncePerChange)
{
    router.go(QStringLiteral("/pos"));
    router.go(QStringLiteral("/pos"));
    router.go(QStringLiteral("/pos/"));
    router.go(QStringLiteral("/orders"));
    EXPECT_EQ(changedTo(), QStringList({QStringLiteral("/pos"), QStringLiteral("/orders")}));
    EXPECT_FALSE(router.canPop());
}

// A listener (or a page being built) that navigates while a change is being announced
// waits for the announcement to finish: every listener sees the locations in order, once.
TEST_F(NavigationTest, NavigationDuringAnAnnouncementIsQueued)
{
    QObject context;
    QObject::connect(&router, &AppRouter::locationChanged, &context, [this](const QString& to) {
        if (to == QLatin1String("/pos"))
            router.push(QStringLiteral("/orders/7"));
        if (to == QLatin1String("/orders/7"))
            router.replace(QStringLiteral("/orders/8"));
    });
    QStringList seenByLaterListener;
    QObject::connect(&router, &AppRouter::locationChanged, &context,
                     [&](const QString& to) { seenByLaterListener.append(to); });
    router.go(QStringLiteral("/pos"));
    const QStringList expected{QStringLiteral("/pos"), QStringLiteral("/orders/7"),
                               QStringLiteral("/orders/8")};
    EXPECT_EQ(changedTo(), expected);
    EXPECT_EQ(seenByLaterListener, expected);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/orders/8"));
    EXPECT_TRUE(router.canPop());
}

// Navigation that sets off navigation without end stops at the router's error page.
TEST_F(NavigationTest, NavigationThatNeverSettlesEndsInTheErrorPage)
{
    QObject context;
    QObject::connect(&router, &AppRouter::stackChanged, &context, [this] {
        if (!router.currentMatch().isError())
            router.push(QStringLiteral("/orders/1"));
    });
    router.go(QStringLiteral("/pos"));
    EXPECT_TRUE(router.currentMatch().isError());
    EXPECT_EQ(router.currentMatch().error, RouteError::NavigationLoop);
    EXPECT_FALSE(router.canPop());
}

TEST_F(NavigationTest, PushThenPopReturns)
{
    router.go(QStringLiteral("/pos"));
    router.push(QStringLiteral("/orders/42"));
    EXPECT_TRUE(router.canPop());
    EXPECT_EQ(router.currentMatch().param(QStringLiteral("id")), QStringLiteral("42"));

    EXPECT_TRUE(router.pop());
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/pos"));
    EXPECT_FALSE(router.canPop());

    EXPECT_FALSE(router.pop());
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/pos"));
    EXPECT_EQ(changedTo(), QStringList({QStringLiteral("/pos"), QStringLiteral("/orders/42"),
                                        QStringLiteral("/pos")}));
}

TEST_F(NavigationTest, PopWalksUpChildRoutes)
{
    // A child's page stacks over its parent's, so a location opened with go() can be
    // popped back to its parent; the query stays with the pages beneath.
    router.go(QStringLiteral("/orders/42/edit?tab=2"));
    ASSERT_TRUE(router.pop());
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/orders/42?tab=2"));
    EXPECT_EQ(router.currentMatch().route()->path, QStringLiteral(":id"));
    EXPECT_EQ(describe(router.currentMatch().pathParameters), QStringLiteral("id=42"));

    ASSERT_TRUE(router.pop());
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/orders?tab=2"));
    EXPECT_TRUE(router.currentMatch().pathParameters.isEmpty());
    EXPECT_EQ(router.currentMatch().query(QStringLiteral("tab")), QStringLiteral("2"));

    EXPECT_FALSE(router.pop());
}

TEST_F(NavigationTest, GoClearsPushedPages)
{
    router.go(QStringLiteral("/pos"));
    router.push(QStringLiteral("/orders"));
    router.push(QStringLiteral("/login"));
    router.go(QStringLiteral("/products"));
    EXPECT_FALSE(router.canPop());
}

TEST_F(NavigationTest, ReplaceSwapsOnlyTheTop)
{
    router.go(QStringLiteral("/pos"));
    router.push(QStringLiteral("/orders"));
    router.replace(QStringLiteral("/products"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/products"));
    ASSERT_TRUE(router.pop());
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/pos"));
    EXPECT_FALSE(router.canPop());
}

TEST_F(NavigationTest, PushingTheSameLocationStacksAPageWithoutALocationChange)
{
    router.go(QStringLiteral("/pos"));
    stackChanges.clear();
    router.push(QStringLiteral("/pos"));
    EXPECT_EQ(stackChanges.count(), 1);
    EXPECT_TRUE(router.canPop());
    ASSERT_TRUE(router.pop());
    EXPECT_EQ(stackChanges.count(), 2);
    EXPECT_EQ(changedTo(), QStringList({QStringLiteral("/pos")}));
}

TEST_F(NavigationTest, PushOfUnknownPathShowsTheErrorAlone)
{
    router.go(QStringLiteral("/pos"));
    router.push(QStringLiteral("/nowhere"));
    EXPECT_EQ(router.currentMatch().error, RouteError::NotFound);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/nowhere"));
    EXPECT_FALSE(router.canPop());
}

// What the view keeps alive rests on these keys.
TEST_F(NavigationTest, PageAndShellIdentity)
{
    const auto top = [&] { return router.pages().last(); };

    router.go(QStringLiteral("/pos?a=1"));
    const RoutePage pos = top();
    ASSERT_EQ(pos.shells.size(), 1);

    router.go(QStringLiteral("/orders/42"));
    QList<RoutePage> pages = router.pages();
    ASSERT_EQ(pages.size(), 2); // "/orders" under "/orders/42"
    EXPECT_EQ(pages[0].shells[0].key, pos.shells[0].key);
    EXPECT_EQ(pages[1].shells[0].key, pos.shells[0].key);
    EXPECT_EQ(pages[0].match.location, QStringLiteral("/orders"));

    router.push(QStringLiteral("/orders/43"));
    EXPECT_EQ(top().shells[0].key, pos.shells[0].key) << "a page pushed inside the shell";

    router.go(QStringLiteral("/pos?a=1"));
    EXPECT_EQ(top().key, pos.key);
    router.go(QStringLiteral("/pos?a=2"));
    EXPECT_NE(top().key, pos.key);
    router.push(QStringLiteral("/pos?a=2"));
    pages = router.pages();
    EXPECT_NE(pages[0].key, pages[1].key) << "two pushes of one path are two pages";

    router.go(QStringLiteral("/pos"));
    router.push(QStringLiteral("/login"));
    router.push(QStringLiteral("/orders"));
    pages = router.pages();
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[1].shells.isEmpty());
    EXPECT_NE(pages[2].shells[0].key, pages[0].shells[0].key)
        << "a shell reopened over a page outside it is a second shell";
}

// ---------------------------------------------------------------------------------------
// Pages pushed without a route

// The stack as the view sees it: a routed page by its location, a routeless one by name.
QString describePages(const AppRouter& router)
{
    QStringList parts;
    for (const RoutePage& page : router.pages())
        parts.append(page.pageName.isEmpty() ? page.match.location : page.pageName);
    return parts.join(QStringLiteral(" > "));
}

const PageFactory kNoPage = [](const RouteMatch&) -> QWidget* { return nullptr; };

TEST_F(NavigationTest, PageWithoutARouteStacksOverTheLocationWithoutMovingIt)
{
    EXPECT_FALSE(router.pushPage(QStringLiteral("Preview"), kNoPage)) << "nothing to open over";
    EXPECT_EQ(stackChanges.count(), 0);

    router.go(QStringLiteral("/orders/42?tab=2"));
    changes.clear();
    stackChanges.clear();
    const QByteArray pdf("%PDF-1.4\0\xff", 10);
    ASSERT_TRUE(router.pushPage(QStringLiteral("Preview"), kNoPage,
                                {{QStringLiteral("orderId"), qint64(42)},
                                 {QStringLiteral("bytes"), pdf},
                                 {QStringLiteral("title"), QStringLiteral("فاتورة 42")}}));
    EXPECT_EQ(stackChanges.count(), 1);
    EXPECT_EQ(changes.count(), 0) << "the page has no location of its own";
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/orders/42?tab=2"));
    EXPECT_EQ(router.currentMatch().route()->name, QStringLiteral("order"));
    EXPECT_TRUE(router.canPop());

    const RoutePage top = router.pages().last();
    EXPECT_EQ(top.pageName, QStringLiteral("Preview"));
    EXPECT_TRUE(top.match.routes.isEmpty());
    EXPECT_EQ(top.match.location, QStringLiteral("/orders/42?tab=2"));
    EXPECT_EQ(top.match.arguments.value(QStringLiteral("orderId")).toLongLong(), 42);
    EXPECT_EQ(top.match.arguments.value(QStringLiteral("bytes")).toByteArray(), pdf);
    EXPECT_EQ(top.match.arguments.value(QStringLiteral("title")).toString(),
              QStringLiteral("فاتورة 42"));
    EXPECT_EQ(top.shells.size(), 1) << "inside the shell of the page beneath";
    EXPECT_EQ(top.shells[0].key, router.pages().first().shells[0].key);
    EXPECT_TRUE(router.pages().first().match.arguments.isEmpty());

    // Two pushes of one page are two pages, popped one at a time back to the location.
    ASSERT_TRUE(router.pushPage(QStringLiteral("Preview"), kNoPage));
    QList<RoutePage> pages = router.pages();
    EXPECT_EQ(describePages(router),
              QStringLiteral("/orders?tab=2 > /orders/42?tab=2 > Preview > Preview"));
    EXPECT_NE(pages[2].key, pages[3].key);
    EXPECT_TRUE(pages[3].match.arguments.isEmpty());

    ASSERT_TRUE(router.pop());
    EXPECT_EQ(router.pages().last().key, pages[2].key);
    ASSERT_TRUE(router.pop());
    EXPECT_EQ(describePages(router), QStringLiteral("/orders?tab=2 > /orders/42?tab=2"));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(stackChanges.count(), 4);
}

struct RoutelessCase
{
    const char* name;
    std::function<void(AppRouter&, FakeSession&)> then;
    const char* pages;    // what is stacked afterwards
    const char* location; // where the user is
    bool canPop;
};

void PrintTo(const RoutelessCase& c, std::ostream* os) { *os << c.name; }

class RoutelessPageTest : public RedirectFixture,
                          public ::testing::WithParamInterface<RoutelessCase>
{};

// Starting from a preview pushed over "/orders/5", which was pushed over "/orders".
TEST_P(RoutelessPageTest, FollowsTheStackBeneath)
{
    const RoutelessCase& c = GetParam();
    session.signedIn = true;
    router.go(QStringLiteral("/orders"));
    router.push(QStringLiteral("/orders/5"));
    ASSERT_TRUE(router.pushPage(QStringLiteral("Preview"), kNoPage));
    c.then(router, session);
    EXPECT_EQ(describePages(router), QString::fromUtf8(c.pages));
    EXPECT_EQ(router.currentLocation(), QString::fromUtf8(c.location));
    EXPECT_EQ(router.canPop(), c.canPop);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoutelessPageTest,
    ::testing::Values(
        RoutelessCase{"popRevealsThePageBeneath", [](AppRouter& r, FakeSession&) { r.pop(); },
                      "/orders > /orders/5", "/orders/5", true},
        RoutelessCase{"popToTheLastPageThenRefuse",
                      [](AppRouter& r, FakeSession&) {
                          EXPECT_TRUE(r.pop());
                          EXPECT_TRUE(r.pop());
                          EXPECT_FALSE(r.pop());
                      },
                      "/orders", "/orders", false},
        RoutelessCase{"goClearsIt",
                      [](AppRouter& r, FakeSession&) { r.go(QStringLiteral("/wallet")); },
                      "/wallet", "/wallet", false},
        RoutelessCase{"goToTheSameLocationClearsIt",
                      [](AppRouter& r, FakeSession&) { r.go(QStringLiteral("/orders/5")); },
                      "/orders > /orders/5", "/orders/5", true},
        RoutelessCase{"refreshThatLetsTheLocationStandKeepsIt",
                      [](AppRouter& r, FakeSession&) { r.refresh(); },
                      "/orders > /orders/5 > Preview", "/orders/5", true},
        RoutelessCase{"refreshThatMovesTheUserClearsIt",
                      [](AppRouter&, FakeSession& s) { s.setSignedIn(false); }, "/login", "/login",
                      false},
        RoutelessCase{"pushStacksOverIt",
                      [](AppRouter& r, FakeSession&) { r.push(QStringLiteral("/wallet")); },
                      "/orders > /orders/5 > Preview > /wallet", "/wallet", true},
        RoutelessCase{"replaceTakesItsPlace",
                      [](AppRouter& r, FakeSession&) { r.replace(QStringLiteral("/wallet")); },
                      "/orders > /orders/5 > /wallet", "/wallet", true},
        RoutelessCase{"refusedFromARedirect",
                      [](AppRouter& r, FakeSession& s) {
                          r.setRedirect([&r](const RouteMatch&) -> std::optional<QString> {
                              EXPECT_FALSE(r.pushPage(QStringLiteral("Other"), kNoPage));
                              return std::nullopt;
                          });
                          s.setSignedIn(true);
                      },
                      "/orders > /orders/5 > Preview", "/orders/5", true}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------
// Named routes

struct NamedCase
{
    const char* name;
    const char* routeName;
    QMap<QString, QString> params;
    QMap<QString, QString> query;
    const char* expected; // empty: cannot be built
};

void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.name; }

class NamedRouteTest : public ::testing::TestWithParam<NamedCase>
{};

TEST_P(NamedRouteTest, BuildsAndRoundTrips)
{
    const NamedCase& c = GetParam();
    AppRouter router(shopRoutes());
    router.go(QStringLiteral("/pos"));
    const QString routeName = QString::fromUtf8(c.routeName);
    EXPECT_EQ(router.namedLocation(routeName, c.params, c.query), QString::fromUtf8(c.expected));

    const bool built = *c.expected != '\0';
    EXPECT_EQ(router.goNamed(routeName, c.params, c.query), built);
    if (!built) {
        EXPECT_EQ(router.currentLocation(), QStringLiteral("/pos"));
        return;
    }
    EXPECT_EQ(router.currentMatch().route()->name, routeName);
    EXPECT_EQ(router.currentMatch().pathParameters, c.params);
    EXPECT_EQ(router.currentMatch().queryParameters, c.query);
}

const QString kId = QStringLiteral("id");

INSTANTIATE_TEST_SUITE_P(
    Cases, NamedRouteTest,
    ::testing::Values(
        NamedCase{"plain", "pos", {}, {}, "/pos"},
        NamedCase{"childOfUnnamedParent",
                  "product_edit",
                  {{kId, QStringLiteral("7")}},
                  {},
                  "/products/edit/7"},
        NamedCase{
            "grandchild", "order_edit", {{kId, QStringLiteral("A-1")}}, {}, "/orders/A-1/edit"},
        NamedCase{"reservedCharacters",
                  "order",
                  {{kId, QStringLiteral("a b/c+d?e#f")}},
                  {},
                  "/orders/a%20b%2Fc%2Bd%3Fe%23f"},
        NamedCase{"arabic",
                  "search",
                  {{QStringLiteral("term"), QStringLiteral("شاي")}},
                  {},
                  "/search/%D8%B4%D8%A7%D9%8A"},
        NamedCase{"query",
                  "pos",
                  {},
                  {{QStringLiteral("tableLabel"), QStringLiteral("Table 1&2")},
                   {QStringLiteral("note"), QStringLiteral("x+y=z")}},
                  "/pos?note=x%2By%3Dz&tableLabel=Table%201%262"},
        NamedCase{"unknownName", "nope", {}, {}, ""},
        NamedCase{"missingParameter", "order", {}, {}, ""},
        NamedCase{"emptyParameter", "order", {{kId, QString()}}, {}, ""}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace varnek

#include "app_router_test.moc"
