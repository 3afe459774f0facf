#include "shared/widgets/main_shell/main_shell.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "core/providers/app_providers.h"
#include "core/router/route_access.h"
#include "core/services/window_service.h"
#include "core/ui/responsive.h"
#include "platform/app_router.h"
#include "platform/provider_container.h"
#include "shared/widgets/main_shell/bottom_bar.h"
#include "shared/widgets/main_shell/side_rail.h"
#include "shared/widgets/offline_banner.h"

namespace varnek {

const Provider<std::shared_ptr<ShellKeepAlive>> shellKeepAliveProvider(
    QStringLiteral("shellKeepAliveProvider"),
    [](Ref&) { return std::make_shared<ShellKeepAlive>(); });

MainShell::MainShell(ProviderContainer& container, AppRouter* router, QWidget* pageArea,
                     ServiceTimerFactory timers, QWidget* parent)
    : QWidget(parent), m_container(container), m_router(router), m_pageArea(pageArea),
      m_timers(std::move(timers))
{
    setObjectName(QStringLiteral("mainShell"));
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The page with the banners over its top edge, across its full width.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("shellContent"));
    auto* stack = new QGridLayout(m_content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    if (pageArea)
        stack->addWidget(pageArea, 0, 0);
    m_banners = new QWidget(m_content);
    m_banners->setObjectName(QStringLiteral("shellBanners"));
    auto* bannerColumn = new QVBoxLayout(m_banners);
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    bannerColumn->setSpacing(0);
    bannerColumn->addWidget(new OfflineBanner(container, m_timers, m_banners));
    stack->addWidget(m_banners, 0, 0, Qt::AlignTop);
    m_banners->raise();

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_content, 1);
    m_bar = new BottomBar(container, this);
    column->addWidget(m_bar);
    root->addLayout(column, 1);

    const auto later = [this](const auto&) { scheduleRebuild(); };
    m_subscriptions.push_back(
        std::make_unique<ProviderSubscription>(container.listen(authProvider, later)));
    m_subscriptions.push_back(std::make_unique<ProviderSubscription>(
        container.listen(isKitchenModeEnabledProvider, later)));
    m_subscriptions.push_back(
        std::make_unique<ProviderSubscription>(container.listen(navRailCollapsedProvider, later)));
    m_subscriptions.push_back(
        std::make_unique<ProviderSubscription>(container.listen(localeProvider, later)));
    m_subscriptions.push_back(
        std::make_unique<ProviderSubscription>(container.listen(windowFullscreenProvider, later)));
    if (m_router)
        connect(m_router, &AppRouter::locationChanged, this, [this] { rebuild(); });
    rebuild();
}

MainShell::~MainShell()
{
    m_keptAlive.clear();
    m_subscriptions.clear();
}

QWidget* MainShell::create(ProviderContainer& container, AppRouter* router, QWidget* pageArea)
{
    return new MainShell(container, router, pageArea);
}

QString MainShell::location() const
{
    if (!m_router)
        return QString();
    const QString matched = m_router->currentMatch().matchedLocation;
    return matched.isEmpty() ? m_router->currentLocation().section(QLatin1Char('?'), 0, 0)
                             : matched;
}

void MainShell::scheduleRebuild()
{
    // Provider changes arrive inside other code's calls; the shell redraws afterwards.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QPointer<MainShell> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_rebuildPending = false;
        self->rebuild();
    });
}

void MainShell::keepServicesAlive(bool keep)
{
    if (!keep) {
        m_keptAlive.clear();
        return;
    }
    if (!m_keptAlive.empty())
        return;
    // Held while the shell shows navigation, so these state holders live with it.
    const auto nothing = [](const auto&) {};
    for (const auto& [name, hold] : m_container.read(shellKeepAliveProvider)->holders())
        m_keptAlive.push_back(hold(m_container));
    m_keptAlive.push_back(
        std::make_unique<ProviderSubscription>(m_container.listen(localeProvider, nothing)));
    m_keptAlive.push_back(
        std::make_unique<ProviderSubscription>(m_container.listen(windowBootProvider, nothing)));
}

void MainShell::rebuild()
{
    const AuthState auth = m_container.read(authProvider);
    m_visible = MainShellNav::visibleDestinations(auth,
                                                  m_container.read(isKitchenModeEnabledProvider));
    m_selected = MainShellNav::indexForPath(location(), m_visible);

    if (m_visible.isEmpty()) {
        m_layout = Layout::bare;
        keepServicesAlive(false);
        m_banners->hide();
        m_bar->hide();
        if (m_rail)
            delete m_rail.data();
        return;
    }
    keepServicesAlive(true);
    m_banners->show();
    m_banners->raise();

    auto navigate = [self = QPointer<MainShell>(this)](const QString& path) {
        if (self)
            self->navigate(path);
    };
    auto logout = [self = QPointer<MainShell>(this)] {
        if (self)
            self->logout();
    };

    if (Responsive::isMobile(this)) {
        // A bar that comes back from the desktop layout starts with a fresh list, so it
        // centres its active pill again.
        if (m_layout != Layout::compact)
            m_bar->forgetCentring();
        m_layout = Layout::compact;
        if (m_rail)
            delete m_rail.data();
        m_bar->setParams(BottomBarParams{m_visible, m_selected, location(), navigate, logout});
        m_bar->show();
        return;
    }
    m_layout = Layout::desktop;
    m_bar->hide();
    const QWidget* win = window();
    const bool wide = (win ? win->width() : width()) >= SideRail::kWideWindow;
    const bool expanded = wide && !m_container.read(navRailCollapsedProvider);
    SideRailParams params{m_visible, m_selected, wide, expanded, navigate, logout, m_timers};
    if (m_rail)
        delete m_rail.data();
    m_rail = new SideRail(m_container, std::move(params), this);
    m_rail->setFixedWidth(expanded ? SideRail::kExpandedWidth : SideRail::kCollapsedWidth);
    m_railWide = wide;
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, m_rail);
}

void MainShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QWidget* win = window();
    const int width = win ? win->width() : this->width();
    const Layout wanted = m_visible.isEmpty()                    ? Layout::bare
                          : width < Responsive::kDesktopMinWidth ? Layout::compact
                                                                 : Layout::desktop;
    const bool wide = width >= SideRail::kWideWindow;
    if (wanted != m_layout || (m_layout == Layout::desktop && wide != m_railWide))
        rebuild();
}

void MainShell::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::LocaleChange)
        scheduleRebuild();
}

void MainShell::navigate(const QString& path)
{
    if (m_router)
        m_router->go(path);
}

void MainShell::logout()
{
    // The backup at logout joins here once the backup scheduler is part of the app.
    m_container.notifier(authProvider)->logout();
}

} // namespace varnek
