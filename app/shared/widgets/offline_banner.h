#pragma once

// The short green strip that announces the return to online. It says nothing while the
// device is offline or limited; when the connectivity status comes back to online (from
// offline or limited) it grows into place for 3 s and shrinks away. Taking no space at all
// while hidden, it can sit at the top of any page.

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "core/services/connectivity_service.h"
#include "core/services/service_timer.h"

class QLabel;
class QVariantAnimation;

namespace varnek {

class ProviderContainer;
class ProviderSubscription;

class OfflineBanner : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kShowFor{3000};
    static constexpr std::chrono::milliseconds kResize{280};

    // Follows netStatusProvider of `container`; `timers` makes the hide delays.
    explicit OfflineBanner(ProviderContainer& container, ServiceTimerFactory timers = {},
                           QWidget* parent = nullptr);
    // A banner fed by hand through observe() (previews and tests).
    explicit OfflineBanner(ServiceTimerFactory timers = {}, QWidget* parent = nullptr);
    ~OfflineBanner() override;

    // A new value of the status holder; nothing (still loading, or failed) counts as online.
    void observe(std::optional<NetStatus> status);

    bool isShowing() const { return m_showing; }
    QString text() const;
    static QString textFor(const QString& languageCode);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setShowing(bool showing);
    void animateTo(int height);

    ServiceTimerFactory m_timers;
    std::unique_ptr<ProviderSubscription> m_subscription;
    std::optional<NetStatus> m_last;
    bool m_showing = false;
    QLabel* m_icon;
    QLabel* m_text;
    QVariantAnimation* m_resize;
    // Each return to online hides the strip 3 s later on its own, as a plain delayed task.
    std::vector<std::unique_ptr<ServiceTimer>> m_hides;
};

} // namespace varnek
