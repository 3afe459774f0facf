#pragma once

// The frame around every signed-in page: which navigation entries the user sees, which is
// selected, and whether a side rail (desktop windows) or a bottom bar (below 700 px)
// frames the page; the app-wide banners sit over the page's top edge. It stores nothing
// of its own; the collapsed rail lives in navRailCollapsedProvider.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/services/service_timer.h"
#include "platform/provider_container.h"
#include "shared/widgets/main_shell/bottom_bar.h"
#include "shared/widgets/main_shell/nav_destinations.h"
#include "shared/widgets/main_shell/side_rail.h"

namespace varnek {

class AppRouter;
class BottomBar;
class ProviderContainer;
class ProviderSubscription;
class SideRail;

// State holders of features the shell keeps alive while it shows navigation (the shop's
// currency, so that every formatter has its symbol). The shell knows no feature: the
// composition root lists them before the first page opens.
class ShellKeepAlive
{
public:
    using Hold = std::function<std::unique_ptr<ProviderSubscription>(ProviderContainer&)>;

    // Adds the holder under its name unless one is listed under that name already.
    void add(const QString& name, Hold hold) { m_holders.try_emplace(name, std::move(hold)); }
    const std::map<QString, Hold>& holders() const { return m_holders; }

private:
    std::map<QString, Hold> m_holders;
};
extern const Provider<std::shared_ptr<ShellKeepAlive>> shellKeepAliveProvider;

class MainShell : public QWidget
{
    Q_OBJECT
public:
    enum class Layout { bare, desktop, compact };

    // `pageArea` is the router's page area; the shell puts it into its own layout.
    MainShell(ProviderContainer& container, AppRouter* router, QWidget* pageArea,
              ServiceTimerFactory timers = {}, QWidget* parent = nullptr);
    ~MainShell() override;

    Layout currentLayout() const { return m_layout; }
    const QList<NavDestination>& visibleDestinations() const { return m_visible; }
    int selectedIndex() const { return m_selected; }
    QString location() const;
    SideRail* sideRail() const { return m_rail; }
    BottomBar* bottomBar() const { return m_bar; }

    // Builds the shell for the router's shell route.
    static QWidget* create(ProviderContainer& container, AppRouter* router, QWidget* pageArea);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void keepServicesAlive(bool keep);
    void navigate(const QString& path);
    void logout();

    ProviderContainer& m_container;
    QPointer<AppRouter> m_router;
    QPointer<QWidget> m_pageArea;
    ServiceTimerFactory m_timers;
    QWidget* m_content = nullptr;
    QWidget* m_banners = nullptr;
    QPointer<SideRail> m_rail;
    QPointer<BottomBar> m_bar;
    Layout m_layout = Layout::bare;
    QList<NavDestination> m_visible;
    int m_selected = 0;
    bool m_railWide = false;
    bool m_rebuildPending = false;
    std::vector<std::unique_ptr<ProviderSubscription>> m_subscriptions;
    std::vector<std::unique_ptr<ProviderSubscription>> m_keptAlive;
};

} // namespace varnek
