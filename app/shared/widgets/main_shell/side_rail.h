#pragma once

// The desktop navigation of the main shell: a dark column at the start edge with the
// window buttons, the brand, the status block, the entries in headed groups and a footer
// with settings, logout and the collapse toggle. Expanded (220 px, labels and headings) or
// collapsed (80 px, coloured tiles with tooltips).

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/services/service_timer.h"
#include "shared/widgets/main_shell/nav_destinations.h"

class QLabel;
class QScrollArea;

namespace varnek {

class ProviderContainer;
class ProviderSubscription;

struct SideRailParams
{
    QList<NavDestination> visible;
    int selectedIndex = 0;
    bool wide = false;     // the window is at least 1280 px wide
    bool expanded = false; // wide and not collapsed
    // Goes to an entry's path.
    std::function<void(const QString& path)> navigate;
    // Signs out (the router then leads to the login page).
    std::function<void()> logout;
    ServiceTimerFactory timers;
};

class SideRail : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kExpandedWidth = 220;
    static constexpr int kCollapsedWidth = 80;
    static constexpr int kWideWindow = 1280;

    SideRail(ProviderContainer& container, SideRailParams params, QWidget* parent = nullptr);
    ~SideRail() override;

    bool isExpanded() const { return m_params.expanded; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildWindowControls();
    QWidget* buildHeader();
    QWidget* buildFooter();

    ProviderContainer& m_container;
    SideRailParams m_params;
    QString m_language;
    std::vector<std::unique_ptr<ProviderSubscription>> m_subscriptions;
};

// The status block of the rail: user, cloud and local-network lamps, and the clock, which
// it refreshes every 10 s while shown.
class RailInfoBlock : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRefresh{10000};

    RailInfoBlock(ProviderContainer& container, bool expanded, const QString& languageCode,
                  ServiceTimerFactory timers, QWidget* parent = nullptr);
    ~RailInfoBlock() override;

    QString clockText() const;
    QString cloudTip() const;
    QString lanTip() const;

private:
    void refresh();

    ProviderContainer& m_container;
    bool m_expanded;
    QString m_language;
    QLabel* m_clock = nullptr;
    QWidget* m_cloudLamp = nullptr;
    QWidget* m_lanLamp = nullptr;
    std::unique_ptr<ServiceTimer> m_timer;
};

} // namespace varnek
