#include "platform/app_router.h"

#include <QScopedValueRollback>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <utility>

namespace varnek {
namespace {

// A location cut into the path that routes match and what follows it.
struct SplitLocation
{
    QString path;  // starts with "/"; no trailing "/" except for the root
    QString query; // without the "?"
    QString tail;  // "?query#fragment", or whichever of the two is there
};

SplitLocation splitLocation(QString text)
{
    SplitLocation where;
    QString fragment;
    if (const qsizetype hash = text.indexOf(QLatin1Char('#')); hash >= 0) {
        fragment = text.mid(hash + 1);
        text.truncate(hash);
    }
    if (const qsizetype mark = text.indexOf(QLatin1Char('?')); mark >= 0) {
        where.query = text.mid(mark + 1);
        text.truncate(mark);
    }
    if (!text.startsWith(QLatin1Char('/')))
        text.prepend(QLatin1Char('/'));
    // "/orders/" and "/orders" are one page; keeping one spelling also makes "same
    // location" checks exact.
    while (text.size() > 1 && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    where.path = text;
    if (!where.query.isEmpty())
        where.tail = QLatin1Char('?') + where.query;
    if (!fragment.isEmpty())
        where.tail += QLatin1Char('#') + fragment;
    return where;
}

QString canonicalLocation(const QString& location)
{
    const SplitLocation where = splitLocation(location);
    return where.path + where.tail;
}

QStringList pathSegments(const QString& path)
{
    // Empty segments ("//") are kept so that they fail to match rather than vanish.
    return path == QLatin1String("/") ? QStringList() : path.mid(1).split(QLatin1Char('/'));
}

QStringList patternSegments(QString pattern)
{
    while (pattern.startsWith(QLatin1Char('/')))
        pattern.remove(0, 1);
    while (pattern.endsWith(QLatin1Char('/')))
        pattern.chop(1);
    return pattern.isEmpty() ? QStringList() : pattern.split(QLatin1Char('/'));
}

bool isParameter(const QString& segment) { return segment.startsWith(QLatin1Char(':')); }

QString decodePercent(const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

QString encodeComponent(const QString& text)
{
    // Everything but letters, digits and "-._~" is escaped, "+" and "/" included, so a
    // value always comes back whole from the path segment or query pair it went into.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QMap<QString, QString> parseQuery(const QString& query)
{
    QMap<QString, QString> values;
    if (query.isEmpty())
        return values;
    for (QString pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Forms write a space as "+"; a real plus arrives as "%2B".
        pair.replace(QLatin1Char('+'), QLatin1Char(' '));
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString key = equals < 0 ? pair : pair.left(equals);
        const QString value = equals < 0 ? QString() : pair.mid(equals + 1);
        values.insert(decodePercent(key), decodePercent(value)); // the last of a repeated key wins
    }
    return values;
}

// Walks the table in declaration order; the first route that takes the whole path wins.
class Matcher
{
public:
    Matcher(const QStringList& segments, RouteMatch& out) : m_segments(segments), m_out(out) {}

    bool matchIn(const std::vector<Route>& routes, qsizetype at, const QString& matchedSoFar)
    {
        for (const Route& r : routes) {
            if (r.isShell()) {
                enter(&r, matchedSoFar);
                if (matchIn(r.routes, at, matchedSoFar))
                    return true;
                leave();
                continue;
            }
            const QStringList pattern = patternSegments(r.path);
            if (at + pattern.size() > m_segments.size())
                continue;
            QMap<QString, QString> params = m_out.pathParameters;
            QString here = matchedSoFar;
            bool fits = true;
            for (qsizetype i = 0; i < pattern.size() && fits; ++i) {
                const QString& raw = m_segments[at + i];
                // Split before decoding: an escaped "/" stays inside its parameter.
                const QString decoded = decodePercent(raw);
                if (!isParameter(pattern[i]))
                    fits = decoded == pattern[i];
                else if (raw.isEmpty())
                    fits = false;
                else
                    params.insert(pattern[i].mid(1), decoded);
                here += QLatin1Char('/') + raw;
            }
            if (!fits)
                continue;
            const QMap<QString, QString> before = std::exchange(m_out.pathParameters, params);
            enter(&r, here);
            const qsizetype next = at + pattern.size();
            if (next == m_segments.size() || matchIn(r.routes, next, here))
                return true;
            leave();
            m_out.pathParameters = before;
        }
        return false;
    }

private:
    void enter(const Route* r, const QString& matched)
    {
        m_out.routes.append(r);
        m_out.routeLocations.append(matched.isEmpty() ? QStringLiteral("/") : matched);
    }
    void leave()
    {
        m_out.routes.removeLast();
        m_out.routeLocations.removeLast();
    }

    const QStringList& m_segments;
    RouteMatch& m_out;
};

// The index of the page route under the innermost one, or -1 when there is none.
qsizetype parentPageIndex(const RouteMatch& match)
{
    bool leafSeen = false;
    for (qsizetype i = match.routes.size() - 1; i >= 0; --i) {
        if (match.routes[i]->isShell())
            continue;
        if (leafSeen)
            return i;
        leafSeen = true;
    }
    return -1;
}

// The match as the route at `index` sees it: the routes down to it, the path it matched,
// its own parameters, and the location's query (which the pages below a child keep, so
// popping back to them does not rebuild them).
RouteMatch levelMatch(const RouteMatch& match, qsizetype index)
{
    if (index == match.routes.size() - 1)
        return match;
    RouteMatch level = match;
    level.routes = match.routes.first(index + 1);
    level.routeLocations = match.routeLocations.first(index + 1);
    level.matchedLocation = level.routeLocations.last();
    level.location = level.matchedLocation + splitLocation(match.location).tail;
    QStringList names;
    for (const Route* r : std::as_const(level.routes))
        for (const QString& segment : patternSegments(r->path))
            if (isParameter(segment))
                names.append(segment.mid(1));
    level.pathParameters.removeIf(
        [&](QMap<QString, QString>::iterator it) { return !names.contains(it.key()); });
    return level;
}

void collectNames(const std::vector<Route>& routes, const QString& prefix, bool underPage,
                  QHash<QString, QString>& names)
{
    for (const Route& r : routes) {
        QString pattern = prefix;
        if (r.isShell()) {
            if (!r.path.isEmpty())
                qWarning() << "AppRouter: a shell has no path of its own; ignoring" << r.path;
        } else {
            if (underPage && r.path.startsWith(QLatin1Char('/')))
                qWarning() << "AppRouter: child path" << r.path
                           << "continues its parent's; write it without the leading /";
            const QStringList segments = patternSegments(r.path);
            if (!segments.isEmpty())
                pattern += QLatin1Char('/') + segments.join(QLatin1Char('/'));
            if (!r.name.isEmpty()) {
                if (names.contains(r.name))
                    qWarning() << "AppRouter: route name" << r.name
                               << "is taken; keeping the first";
                else
                    names.insert(r.name, pattern.isEmpty() ? QStringLiteral("/") : pattern);
            }
        }
        collectNames(r.routes, pattern, underPage || !r.isShell(), names);
    }
}

// Routes are told apart in page keys by where they live in the fixed table.
QString routeId(const Route* r) { return QString::number(quintptr(r), 16); }

RouteMatch errorMatch(const QString& location, RouteError error, QString text)
{
    const SplitLocation where = splitLocation(location);
    RouteMatch m;
    m.location = where.path + where.tail;
    m.matchedLocation = where.path;
    m.queryParameters = parseQuery(where.query);
    m.error = error;
    m.errorText = std::move(text);
    return m;
}

} // namespace

const Route* RouteMatch::route() const
{
    for (auto it = routes.crbegin(); it != routes.crend(); ++it)
        if (!(*it)->isShell())
            return *it;
    return nullptr;
}

Redirect redirectTo(QString location)
{
    return [location = std::move(location)](const RouteMatch&) -> std::optional<QString> {
        return location;
    };
}

AppRouter::AppRouter(std::vector<Route> routes, QObject* parent)
    : QObject(parent), m_routes(std::move(routes))
{
    collectNames(m_routes, QString(), false, m_namedPatterns);
}

AppRouter::~AppRouter() = default;

RouteMatch AppRouter::match(const QString& location) const
{
    const SplitLocation where = splitLocation(location);
    RouteMatch m;
    m.location = where.path + where.tail;
    m.matchedLocation = where.path;
    m.queryParameters = parseQuery(where.query);
    const QStringList segments = pathSegments(where.path);
    if (Matcher(segments, m).matchIn(m_routes, 0, QString()))
        return m;
    return errorMatch(location, RouteError::NotFound, QStringLiteral("No route for ") + where.path);
}

std::optional<QString> AppRouter::redirectFor(const RouteMatch& current) const
{
    // An answer equal to the location means "stay"; the routes' own redirects still run.
    const auto moves = [&](const std::optional<QString>& to) {
        return to && canonicalLocation(*to) != current.location;
    };
    if (m_redirect)
        if (std::optional<QString> to = m_redirect(current); moves(to))
            return to;
    for (const Route* r : current.routes)
        if (r->redirect)
            if (std::optional<QString> to = r->redirect(current); moves(to))
                return to;
    return std::nullopt;
}

RouteMatch AppRouter::resolve(const QString& location) const
{
    const QScopedValueRollback<bool> redirecting(m_redirecting, true);
    RouteMatch current = match(location);
    QStringList visited{current.location};
    while (const std::optional<QString> next = redirectFor(current)) {
        RouteMatch target = match(*next);
        const bool loops = visited.contains(target.location);
        visited.append(target.location);
        const QString trail = visited.join(QStringLiteral(" => "));
        if (loops)
            return errorMatch(visited.first(), RouteError::RedirectLoop,
                              QStringLiteral("Redirect loop: ") + trail);
        if (visited.size() - 1 > m_redirectLimit)
            return errorMatch(visited.first(), RouteError::TooManyRedirects,
                              QStringLiteral("Too many redirects: ") + trail);
        current = std::move(target);
    }
    return current;
}

QString AppRouter::namedLocation(const QString& name, const QMap<QString, QString>& params,
                                 const QMap<QString, QString>& query) const
{
    const auto pattern = m_namedPatterns.constFind(name);
    if (pattern == m_namedPatterns.cend()) {
        qWarning() << "AppRouter: no route is named" << name;
        return {};
    }
    QStringList parts;
    for (const QString& segment : patternSegments(*pattern)) {
        if (!isParameter(segment)) {
            parts.append(segment);
            continue;
        }
        const QString value = params.value(segment.mid(1));
        if (value.isEmpty()) {
            // An empty segment would never match the route it was meant for.
            qWarning() << "AppRouter: route" << name << "needs the parameter" << segment.mid(1);
            return {};
        }
        parts.append(encodeComponent(value));
    }
    QString location = QLatin1Char('/') + parts.join(QLatin1Char('/'));
    QStringList pairs;
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        pairs.append(encodeComponent(it.key()) + QLatin1Char('=') + encodeComponent(it.value()));
    if (!pairs.isEmpty())
        location += QLatin1Char('?') + pairs.join(QLatin1Char('&'));
    return location;
}

bool AppRouter::navigationAllowed(const char* what) const
{
    if (m_redirecting)
        qWarning("AppRouter: %s from inside a redirect is ignored; answer a location instead",
                 what);
    return !m_redirecting;
}

void AppRouter::go(const QString& location)
{
    if (queuedWhileAnnouncing([this, location] { go(location); }))
        return;
    if (navigationAllowed("go"))
        setStack({Entry{0, resolve(location)}});
}

void AppRouter::push(const QString& location)
{
    if (queuedWhileAnnouncing([this, location] { push(location); }))
        return;
    if (!navigationAllowed("push"))
        return;
    RouteMatch target = resolve(location);
    if (target.isError() || m_stack.isEmpty())
        return setStack({Entry{0, std::move(target)}});
    QList<Entry> stack = m_stack;
    stack.append(Entry{++m_lastEntryId, std::move(target)});
    setStack(std::move(stack));
}

void AppRouter::replace(const QString& location)
{
    if (queuedWhileAnnouncing([this, location] { replace(location); }))
        return;
    if (!navigationAllowed("replace"))
        return;
    RouteMatch target = resolve(location);
    if (target.isError() || m_stack.isEmpty())
        return setStack({Entry{0, std::move(target)}});
    // The entry keeps its number, so it stays in the shell it was pushed into.
    QList<Entry> stack = m_stack;
    stack.last().match = std::move(target);
    stack.last().pageName.clear();
    stack.last().page = nullptr;
    setStack(std::move(stack));
}

bool AppRouter::goNamed(const QString& name, const QMap<QString, QString>& params,
                        const QMap<QString, QString>& query)
{
    const QString location = namedLocation(name, params, query);
    if (!location.isEmpty())
        go(location);
    return !location.isEmpty();
}

bool AppRouter::pushNamed(const QString& name, const QMap<QString, QString>& params,
                          const QMap<QString, QString>& query)
{
    const QString location = namedLocation(name, params, query);
    if (!location.isEmpty())
        push(location);
    return !location.isEmpty();
}

bool AppRouter::pushPage(const QString& pageName, PageFactory factory, QVariantMap arguments)
{
    if (!m_stack.isEmpty() && queuedWhileAnnouncing([this, pageName, factory, arguments] {
            pushPage(pageName, factory, arguments);
        }))
        return true;
    if (!navigationAllowed("pushPage"))
        return false;
    if (m_stack.isEmpty()) {
        qWarning() << "AppRouter: page" << pageName << "needs a page to open over";
        return false;
    }
    Entry entry;
    entry.id = ++m_lastEntryId;
    entry.pageName = pageName;
    // Without a factory the view's placeholder names the page, as for a route with none.
    entry.page = factory ? std::move(factory)
                         : [](const RouteMatch&) -> QWidget* { return nullptr; };
    const RouteMatch& beneath = currentMatch();
    entry.match.location = beneath.location;
    entry.match.matchedLocation = beneath.matchedLocation;
    entry.match.arguments = std::move(arguments);
    QList<Entry> stack = m_stack;
    stack.append(std::move(entry));
    setStack(std::move(stack));
    return true;
}

bool AppRouter::pop()
{
    if (canPop() && queuedWhileAnnouncing([this] { pop(); }))
        return true;
    if (!canPop() || !navigationAllowed("pop"))
        return false;
    QList<Entry> stack = m_stack;
    Entry& top = stack.last();
    if (const qsizetype parent = parentPageIndex(top.match); !top.pushed() && parent >= 0)
        top.match = levelMatch(top.match, parent);
    else
        stack.removeLast();
    setStack(std::move(stack));
    return true;
}

bool AppRouter::canPop() const
{
    return m_stack.size() > 1 || (!m_stack.isEmpty() && parentPageIndex(m_stack.last().match) >= 0);
}

void AppRouter::refresh()
{
    if (queuedWhileAnnouncing([this] { refresh(); }))
        return;
    if (m_stack.isEmpty() || !navigationAllowed("refresh"))
        return;
    const RouteMatch& current = currentMatch();
    RouteMatch next = resolve(current.location);
    if (next.location == current.location && next.error == current.error)
        return;
    setStack({Entry{0, std::move(next)}});
}

QString AppRouter::currentLocation() const { return currentMatch().location; }

const RouteMatch& AppRouter::currentMatch() const
{
    static const RouteMatch none;
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it)
        if (!it->routeless())
            return it->match;
    return none;
}

QList<RoutePage> AppRouter::pages() const
{
    QList<RoutePage> pages;
    QList<RoutePage::Shell> open; // the shells around the previous page
    for (const Entry& e : m_stack) {
        if (e.routeless()) {
            // Shown where the page beneath is, inside the same shells.
            RoutePage page;
            page.key = QStringLiteral("%1:page:%2").arg(e.id).arg(e.pageName);
            page.match = e.match;
            page.shells = open;
            page.pageName = e.pageName;
            page.page = e.page;
            pages.append(page);
            continue;
        }
        if (e.match.isError()) {
            RoutePage page;
            page.key = QStringLiteral("%1:error:%2").arg(e.id).arg(e.match.location);
            page.match = e.match;
            pages.append(page);
            open.clear();
            continue;
        }
        // go() opens a child route's page over its parents'; a pushed location stacks
        // its own page only, so popping it returns to where the push came from.
        const qsizetype first = e.pushed() ? e.match.routes.size() - 1 : 0;
        for (qsizetype i = first; i < e.match.routes.size(); ++i) {
            const Route* r = e.match.routes[i];
            if (r->isShell())
                continue;
            RoutePage page;
            page.match = levelMatch(e.match, i);
            // A page inside the same shells as the page under it shares their instances;
            // a new shell is known by the entry that opened it, so going between its
            // children (always entry 0) keeps it.
            bool sharing = true;
            for (qsizetype j = 0; j < i; ++j) {
                const Route* shell = e.match.routes[j];
                if (!shell->isShell())
                    continue;
                const qsizetype depth = page.shells.size();
                sharing = sharing && depth < open.size() && open[depth].route == shell;
                if (sharing)
                    page.shells.append(open[depth]);
                else
                    page.shells.append(
                        {QStringLiteral("shell:%1:%2:%3").arg(e.id).arg(routeId(shell)).arg(depth),
                         shell});
            }
            open = page.shells;
            page.key =
                QStringLiteral("%1:%2:%3").arg(e.id).arg(routeId(r)).arg(page.match.location);
            pages.append(page);
        }
    }
    return pages;
}

void AppRouter::setStack(QList<Entry> stack)
{
    const auto same = [&] {
        if (stack.size() != m_stack.size())
            return false;
        for (qsizetype i = 0; i < stack.size(); ++i)
            if (stack[i].id != m_stack[i].id || stack[i].match.location != m_stack[i].match.location
                || stack[i].match.error != m_stack[i].match.error)
                return false;
        return true;
    };
    if (same())
        return;
    const QString before = currentLocation();
    m_stack = std::move(stack);
    {
        const QScopedValueRollback<bool> announcing(m_announcing, true);
        Q_EMIT stackChanged();
        if (currentLocation() != before)
            Q_EMIT locationChanged(currentLocation());
    }
    if (!m_runningQueued)
        runQueued();
}

bool AppRouter::queuedWhileAnnouncing(std::function<void()> step)
{
    if (!m_announcing)
        return false;
    m_queued.append(std::move(step));
    return true;
}

void AppRouter::runQueued()
{
    const QScopedValueRollback<bool> running(m_runningQueued, true);
    QStringList trail;
    int ran = 0;
    while (!m_queued.isEmpty()) {
        if (++ran > queuedNavigationLimit) {
            // Each page or listener keeps sending the user on: stop on the error page,
            // which navigates nowhere by itself.
            m_queued.clear();
            trail = trail.mid(std::max<qsizetype>(0, trail.size() - 5));
            setStack({Entry{0, errorMatch(currentLocation(), RouteError::NavigationLoop,
                                          QStringLiteral("Navigation loop: ")
                                              + trail.join(QStringLiteral(" => ")))}});
            m_queued.clear();
            return;
        }
        const std::function<void()> step = m_queued.takeFirst();
        step();
        trail.append(currentLocation());
    }
}

} // namespace varnek
