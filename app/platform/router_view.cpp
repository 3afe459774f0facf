#include "platform/router_view.h"

#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtDebug>

#include "platform/app_router.h"

namespace varnek {
namespace {

void place(QWidget* widget, QStackedWidget* container)
{
    if (widget->parentWidget() != container)
        container->addWidget(widget);
    container->setCurrentWidget(widget);
}

void discard(QWidget* widget)
{
    if (!widget)
        return;
    if (auto* container = qobject_cast<QStackedWidget*>(widget->parentWidget()))
        container->removeWidget(widget);
    widget->hide();
    // Later, not now: the page may be the one whose button asked to leave it, and is
    // still inside that click.
    widget->deleteLater();
}

// Where the user was in the page when it was last shown, else its first field or button,
// else the page itself, so keys never go to a page that is no longer on screen.
void focusInto(QWidget* page)
{
    QWidget* target = page->focusWidget();
    if (!target || !page->isAncestorOf(target)) {
        target = page;
        for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
            if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
                && w->isVisibleTo(page)) {
                target = w;
                break;
            }
        }
    }
    target->setFocus(Qt::OtherFocusReason);
}

QWidget* centredTexts(const QString& objectName, const QStringList& texts)
{
    auto* page = new QWidget;
    page->setObjectName(objectName);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    for (const QString& text : texts) {
        auto* label = new QLabel(text, page);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addStretch();
    return page;
}

} // namespace

RouterView::RouterView(AppRouter& router, QWidget* parent)
    : QWidget(parent), m_router(&router), m_root(new QStackedWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_root);
    connect(&router, &AppRouter::stackChanged, this, &RouterView::rebuild);
    rebuild();
}

RouterView::~RouterView() = default;

void RouterView::rebuild()
{
    // A page factory that navigates lands here while a build is under way: finish this
    // one, then build again from the router's newest stack.
    if (m_rebuilding) {
        m_rebuildAgain = true;
        return;
    }
    const QScopedValueRollback<bool> rebuilding(m_rebuilding, true);
    do {
        m_rebuildAgain = false;
        showPages(m_router ? m_router->pages() : QList<RoutePage>());
    } while (m_rebuildAgain);
}

void RouterView::showPages(const QList<RoutePage>& pages)
{
    QHash<QString, QPointer<QWidget>> keptPages;
    QHash<QString, Shell> keptShells;
    QWidget* top = nullptr;
    for (const RoutePage& page : pages) {
        QStackedWidget* container = m_root;
        for (qsizetype depth = 0; depth < page.shells.size(); ++depth) {
            const QString& key = page.shells[depth].key;
            Shell shell = keptShells.value(key);
            if (!shell.widget)
                shell = m_shells.take(key);
            if (!shell.widget)
                shell = buildShell(page, depth);
            keptShells.insert(key, shell);
            place(shell.widget, container);
            container = shell.area;
        }
        QPointer<QWidget> widget = m_pages.take(page.key);
        if (!widget)
            widget = buildPage(page);
        place(widget, container);
        keptPages.insert(page.key, widget);
        top = widget;
    }
    // Whatever was not taken above has left the stack.
    for (const QPointer<QWidget>& widget : std::as_const(m_pages))
        discard(widget);
    for (const Shell& shell : std::as_const(m_shells))
        discard(shell.widget);
    m_pages = std::move(keptPages);
    m_shells = std::move(keptShells);

    if (top != m_top) {
        m_top = top;
        if (top)
            focusInto(top);
    }
}

QWidget* RouterView::buildPage(const RoutePage& page)
{
    // A page that cannot be built is replaced, never let through to the event loop: the
    // navigation may have come from a click, and the program must go on.
    QString error;
    try {
        return buildPageOrThrow(page);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    const QString name = page.pageName.isEmpty() ? page.match.matchedLocation : page.pageName;
    qWarning().noquote() << "RouterView: the page" << name << "failed to build:" << error;
    QWidget* widget = nullptr;
    if (m_router && m_router->failedPageFactory()) {
        try {
            widget = m_router->failedPageFactory()(page.match, name, error);
        } catch (...) {
            widget = nullptr;
        }
    }
    if (!widget)
        widget = centredTexts(QStringLiteral("routerFailedPage"), {name, error});
    return widget;
}

QWidget* RouterView::buildPageOrThrow(const RoutePage& page)
{
    QWidget* widget = nullptr;
    if (page.page) {
        widget = page.page(page.match);
    } else if (page.match.isError()) {
        if (m_router && m_router->errorPageFactory())
            widget = m_router->errorPageFactory()(page.match);
        if (!widget)
            widget = defaultErrorPage(page.match);
    } else if (const Route* r = page.match.route(); r && r->page) {
        widget = r->page(page.match);
    }
    // A route may be in the table before its page is written.
    if (!widget)
        widget = centredTexts(
            QStringLiteral("routerPlaceholderPage"),
            {page.pageName.isEmpty() ? page.match.matchedLocation : page.pageName});
    return widget;
}

RouterView::Shell RouterView::buildShell(const RoutePage& page, qsizetype depth)
{
    Shell shell;
    shell.area = new QStackedWidget;
    shell.area->setObjectName(QStringLiteral("routerPageArea"));
    try {
        shell.widget = page.shells[depth].route->shell(page.match, shell.area);
    } catch (const std::exception& e) {
        // Without its frame the page still shows.
        qWarning().noquote() << "RouterView: the shell of" << page.match.location
                             << "failed to build:" << e.what();
        shell.widget = nullptr;
        // The half-built shell may have taken the area down with it.
        if (!shell.area) {
            shell.area = new QStackedWidget;
            shell.area->setObjectName(QStringLiteral("routerPageArea"));
        }
    }
    if (!shell.widget) {
        shell.widget = shell.area;
    } else if (shell.widget != shell.area && !shell.widget->isAncestorOf(shell.area)) {
        qWarning() << "RouterView: the shell of" << page.match.location
                   << "did not take its page area into its layout";
        shell.area->setParent(shell.widget);
    }
    return shell;
}

QWidget* RouterView::defaultErrorPage(const RouteMatch& match)
{
    const QString title = match.error == RouteError::NotFound ? tr("Page Not Found")
                                                              : tr("Navigation Error");
    QWidget* page = centredTexts(QStringLiteral("routerErrorPage"), {title, match.errorText});
    auto* heading = page->findChild<QLabel*>();
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    heading->setFont(font);
    auto* home = new QPushButton(tr("Home"), page);
    connect(home, &QPushButton::clicked, this, [router = m_router] {
        if (router)
            router->go(QStringLiteral("/"));
    });
    static_cast<QVBoxLayout*>(page->layout())->insertWidget(3, home, 0, Qt::AlignHCenter);
    return page;
}

} // namespace varnek
