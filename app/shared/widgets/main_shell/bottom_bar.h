#pragma once

// The main shell's navigation on a narrow window: one horizontally scrolling row of pills
// along the bottom edge (the entries, the logout pill), with the active entry scrolled
// towards the middle whenever the selection changes.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

#include "shared/widgets/main_shell/nav_destinations.h"

class QScrollArea;
class QVariantAnimation;

namespace varnek {

class ProviderContainer;

struct BottomBarParams
{
    QList<NavDestination> visible;
    int selectedIndex = 0;
    QString location;
    std::function<void(const QString& path)> navigate;
    // Runs after the user confirmed the sign-out.
    std::function<void()> logout;
};

class BottomBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 56;
    static constexpr int kPillEstimate = 52;
    static constexpr int kLeadIn = 70;

    BottomBar(ProviderContainer& container, QWidget* parent = nullptr);

    // Rebuilds the pills; re-centres only when the selection moved since the last call.
    void setParams(BottomBarParams params);

    // The next setParams centres the active pill whatever was centred before.
    void forgetCentring() { m_lastCentredIndex = -1; }

    // index × 52 + 70 − half the viewport, clamped to the scroll range.
    static int centredOffset(int index, int viewportWidth, int maximum);
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retryCentre();
    void centerActivePill(int index, int count);
    QCoro::Task<> confirmAndLogout();

    ProviderContainer& m_container;
    BottomBarParams m_params;
    QScrollArea* m_scroll;
    QWidget* m_row = nullptr;
    int m_lastCentredIndex = -1;
    int m_pendingCentre = -1;
    Qt::LayoutDirection m_lastDirection = Qt::LeftToRight;
    QPointer<QVariantAnimation> m_animation;
};

} // namespace varnek
