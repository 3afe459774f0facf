#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace varnek {

struct Route;

// Why a location could not be opened.
enum class RouteError {
    None,
    NotFound,         // no route matches the path
    RedirectLoop,     // the redirects came back to a location they had already left
    TooManyRedirects, // the redirects kept moving past the router's limit
    NavigationLoop,   // each navigation set off another, past the router's limit
};

// What a location resolved to: the chain of routes it opened and its arguments.
struct RouteMatch
{
    // The location as the router keeps it: "path?query#fragment", with no trailing "/"
    // after the path (the root stays "/").
    QString location;
    // The path alone, as matched, still percent-encoded ("/orders/42").
    QString matchedLocation;
    // Path and query arguments, percent-decoded ("+" in a query is a space).
    QMap<QString, QString> pathParameters;
    QMap<QString, QString> queryParameters;
    // The matched routes from the outermost in, shells included; empty on an error.
    QList<const Route*> routes;
    // For each entry of `routes`, the path matched up to and including that route.
    QStringList routeLocations;
    // What a page pushed without a route was given (an order id, a document's bytes, a
    // title); empty for the pages of routes, which read their arguments from the location.
    QVariantMap arguments;

    RouteError error = RouteError::None;
    // Says what went wrong, for logs and the error page; empty without an error.
    QString errorText;

    bool isError() const { return error != RouteError::None; }
    // The innermost route with a page (not a shell); nullptr on an error.
    const Route* route() const;
    QString param(const QString& name) const { return pathParameters.value(name); }
    QString query(const QString& name) const { return queryParameters.value(name); }
};

// Builds the page of a route. The view owns what it returns; nullptr gets a placeholder.
using PageFactory = std::function<QWidget*(const RouteMatch&)>;
// Builds a shell around `pageArea`, the widget the shell's child pages are shown in; the
// shell must put `pageArea` into its own layout. Built once for as long as the location
// stays inside the shell: it gets the match of the first page it wraps and follows later
// ones through AppRouter::locationChanged.
using ShellFactory = std::function<QWidget*(const RouteMatch&, QWidget* pageArea)>;
// Answers a new location to go to instead, or nothing to let the location stand.
// A redirect only reads state; it must not navigate.
using Redirect = std::function<std::optional<QString>(const RouteMatch&)>;

// One entry of the route table. Either a page route with a path pattern, or a shell
// (no path) whose children show inside it.
//
// Patterns are split at "/"; a segment ":name" takes that path parameter. A child's
// pattern continues its parent's ("edit/:id" under "/products"); the children of a shell
// continue the path of whatever holds the shell, so they are written in full ("/pos").
struct Route
{
    QString path;
    QString name;
    PageFactory page;
    ShellFactory shell;
    Redirect redirect;
    std::vector<Route> routes;

    bool isShell() const { return bool(shell); }

    Route named(QString routeName) &&
    {
        name = std::move(routeName);
        return std::move(*this);
    }
    Route withRedirect(Redirect routeRedirect) &&
    {
        redirect = std::move(routeRedirect);
        return std::move(*this);
    }
};

inline Route route(QString path, PageFactory page = {}, std::vector<Route> children = {})
{
    Route r;
    r.path = std::move(path);
    r.page = std::move(page);
    r.routes = std::move(children);
    return r;
}

inline Route shellRoute(ShellFactory shell, std::vector<Route> children)
{
    Route r;
    r.shell = std::move(shell);
    r.routes = std::move(children);
    return r;
}

// A page factory for a widget class with a default constructor.
template <typename Page>
PageFactory pageOf()
{
    return [](const RouteMatch&) -> QWidget* { return new Page(); };
}

// A redirect that always answers `location` (an old path kept for bookmarks and callers).
Redirect redirectTo(QString location);

// One page of the router's stack, with the shells around it, as the view shows it.
// Two pages or shells with the same key are the same widget.
struct RoutePage
{
    struct Shell
    {
        QString key;
        const Route* route = nullptr;
    };

    QString key;
    // The match of this page's own level: route() is this page's route, and its location
    // is the path this route matched followed by the location's query. A page pushed
    // without a route has no route; its location is the one beneath it.
    RouteMatch match;
    QList<Shell> shells; // outermost first
    // Set for a page pushed without a route (AppRouter::pushPage): its name and the
    // factory that builds it.
    QString pageName;
    PageFactory page;
};

// The app's path router: a route table, a redirect hook, and a stack of locations.
//
// Redirects run on every navigation and on refresh(): first the router's own, then those
// of the matched routes from the outermost in. Whenever one answers a new location the
// whole round starts again on it, until all let it stand. A location seen twice in one
// round, or more redirects than the limit, ends in an error page instead of a hang.
//
// Nothing is open until the first go(); the app sets its redirect and then goes to "/".
class AppRouter : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultRedirectLimit = 10;
    // Navigations asked for while others were announced, in a row, before the router
    // gives up and shows its error page.
    static constexpr int queuedNavigationLimit = 50;

    // The table is fixed for the router's life: matches point into it.
    explicit AppRouter(std::vector<Route> routes, QObject* parent = nullptr);
    ~AppRouter() override;

    const std::vector<Route>& routes() const { return m_routes; }

    void setRedirect(Redirect redirect) { m_redirect = std::move(redirect); }
    void setRedirectLimit(int limit) { m_redirectLimit = limit; }
    // The page shown for a location that cannot be opened; empty: the view's own.
    void setErrorPageFactory(PageFactory factory) { m_errorPage = std::move(factory); }
    const PageFactory& errorPageFactory() const { return m_errorPage; }
    // The page shown in place of one whose factory threw, given the page's name (or its
    // location) and the error's text; empty: the view's own plain one.
    using FailedPageFactory =
        std::function<QWidget*(const RouteMatch&, const QString& page, const QString& error)>;
    void setFailedPageFactory(FailedPageFactory factory) { m_failedPage = std::move(factory); }
    const FailedPageFactory& failedPageFactory() const { return m_failedPage; }

    // The routes a location opens, without redirects; an error match when none does.
    RouteMatch match(const QString& location) const;
    // The same after every redirect has had its say.
    RouteMatch resolve(const QString& location) const;

    // The location of the route called `name`, with its path parameters filled in and
    // `query` appended, all percent-encoded. Empty (and a warning) for an unknown name or
    // a missing parameter.
    QString namedLocation(const QString& name, const QMap<QString, QString>& params = {},
                          const QMap<QString, QString>& query = {}) const;

    // Navigation asked for while a change is being announced (from a listener, or from a
    // page that its view builds) waits until every listener has heard of it, then runs in
    // the order it was asked for; what it returns is then said in advance.
    //
    // Replaces the whole stack with the pages of `location`.
    void go(const QString& location);
    // Stacks the page of `location` (its innermost route's only) over the current ones.
    // A location that cannot be opened replaces the stack with the error page, as go()
    // would.
    void push(const QString& location);
    // Puts `location` in place of the topmost pushed location (or page pushed without a
    // route).
    void replace(const QString& location);
    // False when the name or a parameter is missing; nothing happens then.
    bool goNamed(const QString& name, const QMap<QString, QString>& params = {},
                 const QMap<QString, QString>& query = {});
    bool pushNamed(const QString& name, const QMap<QString, QString>& params = {},
                   const QMap<QString, QString>& query = {});
    // Stacks a page that has no route over the current one, inside the same shells; the
    // factory gets `arguments` in its match. The page has no location of its own: the
    // location beneath stays current, pop() returns to the page beneath as it was left,
    // and go() (or a refresh that moves the user) clears it like any pushed page. False,
    // and nothing happens, before the first navigation or from inside a redirect.
    bool pushPage(const QString& pageName, PageFactory factory, QVariantMap arguments = {});

    // Removes the topmost page: a pushed location reveals the page it was pushed over; on
    // a location opened with go(), a child route's page reveals its parent's. False, and
    // nothing changes, on the last page.
    bool pop();
    bool canPop() const;

    // Runs the redirects again for the current location, for when what they read has
    // changed (signing in or out). The stack stays unless they move the user, who then
    // lands on the new location alone, as with go().
    void refresh();

    // Refreshes whenever `sender` emits `signal`.
    template <typename Signal>
    QMetaObject::Connection refreshWhen(
        const typename QtPrivate::FunctionPointer<Signal>::Object* sender, Signal signal)
    {
        return connect(sender, signal, this, &AppRouter::refresh);
    }

    // Empty before the first navigation. Pages pushed without a route are looked through:
    // these are the location and match of the page beneath them.
    QString currentLocation() const;
    const RouteMatch& currentMatch() const;
    // Every page of the stack, bottom first; the last one is on screen.
    QList<RoutePage> pages() const;

Q_SIGNALS:
    // Once per change of currentLocation().
    void locationChanged(const QString& location);
    // Whenever the stack changes, even to a location equal to the current one (a push of
    // the same path).
    void stackChanged();

private:
    struct Entry
    {
        Entry() = default;
        Entry(quint64 entryId, RouteMatch entryMatch) : id(entryId), match(std::move(entryMatch)) {}

        // 0 for the location that go() opened; pushed locations count up, so two pushes
        // of one path stay two pages.
        quint64 id = 0;
        RouteMatch match;
        // Set for a page pushed without a route; `match` then only carries the location
        // beneath and the page's arguments.
        QString pageName;
        PageFactory page;

        bool pushed() const { return id != 0; }
        bool routeless() const { return bool(page); }
    };

    bool navigationAllowed(const char* what) const;
    // While a change is being announced, keeps `step` for afterwards and says true.
    bool queuedWhileAnnouncing(std::function<void()> step);
    void runQueued();
    std::optional<QString> redirectFor(const RouteMatch& current) const;
    void setStack(QList<Entry> stack);

    std::vector<Route> m_routes;
    QHash<QString, QString> m_namedPatterns;
    Redirect m_redirect;
    PageFactory m_errorPage;
    FailedPageFactory m_failedPage;
    int m_redirectLimit = defaultRedirectLimit;

    QList<Entry> m_stack;
    quint64 m_lastEntryId = 0;
    mutable bool m_redirecting = false;
    // Navigation asked for while listeners hear of a change runs once they all have, in
    // the order it was asked for.
    bool m_announcing = false;
    bool m_runningQueued = false;
    QList<std::function<void()>> m_queued;
};

} // namespace varnek
