#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace varnek {

class AppRouter;
struct RouteMatch;
struct RoutePage;

// Shows an AppRouter's stack: the top page, inside the shells its route sits in.
//
// Widgets live as long as their place in the stack: a page stays while its route, the
// path it matched and the location's query are unchanged (a page is built from one match
// and has no way to take a new one, so a new query builds a new page), and is deleted
// once popped or gone from the stack. A shell stays while the location stays inside it;
// only its page area changes. Pages under the top one stay alive, so going back finds
// them as they were left. A page pushed without a route shows where the page beneath it
// does, inside the same shells. After each change, focus goes into the page on top.
//
// The router must outlive the view.
class RouterView : public QWidget
{
    Q_OBJECT
public:
    explicit RouterView(AppRouter& router, QWidget* parent = nullptr);
    ~RouterView() override;

    // The page on screen; nullptr before the first navigation.
    QWidget* currentPage() const { return m_top; }

private:
    struct Shell
    {
        QPointer<QWidget> widget;
        QPointer<QStackedWidget> area;
    };

    void rebuild();
    void showPages(const QList<RoutePage>& pages);
    QWidget* buildPage(const RoutePage& page);
    QWidget* buildPageOrThrow(const RoutePage& page);
    Shell buildShell(const RoutePage& page, qsizetype depth);
    QWidget* defaultErrorPage(const RouteMatch& match);

    QPointer<AppRouter> m_router;
    QStackedWidget* m_root;
    QHash<QString, QPointer<QWidget>> m_pages;
    QHash<QString, Shell> m_shells;
    QPointer<QWidget> m_top;
    bool m_rebuilding = false;
    bool m_rebuildAgain = false;
};

} // namespace varnek
