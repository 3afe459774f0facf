#pragma once

// Keeps every other window of the program out of reach while the lock screen is up. A
// dialog is a window of its own, above the page the lock screen covers: an employee form
// left open would stay usable over the lock and its Save would run as the user who left.
// So the windows open when the lock engages (and a confirmation standing over the app's
// window) are hidden and disabled, and any that opens while locked (an update notice, the
// follow-up of some background work) is held back the same way before it reaches the
// screen. Popup menus just close. The lock screen's own windows stay.
//
// Each held window belongs to the session signed in when it was held. When that user opens
// the lock again, everything comes back as it was, fields and focus included. When someone
// else signs in at the lock screen, or the session ends, that user's windows are cancelled
// (rejected, as their Cancel would be): nothing of them is saved. A window that refuses to
// be cancelled (a mandatory update notice) belongs to nobody then, and comes back for
// whoever opens the lock.

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

#include "platform/provider_container.h"

class QWidget;

namespace varnek {

class LockWindowHold final : public QObject
{
    Q_OBJECT
public:
    // `covered` is the window the lock screen covers; it is never held.
    LockWindowHold(ProviderContainer& container, QWidget* covered);
    ~LockWindowHold() override;

    // The lock engaged: holds what is open now, as the signed-in user's.
    void lockEngaged();
    // The lock screen itself, once it exists: its windows are never held.
    void setLockScreen(QWidget* lockScreen);
    // The lock opened. What is held comes back on the next turn of the loop, so that a
    // logout right behind the unlock ("Switch user") cancels it first.
    void lockOpened();

    // The windows and confirmation layers held now, in the order they come back.
    std::vector<QWidget*> held() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Session
    {
        std::optional<qint64> userId;
        std::optional<QString> username;
        bool operator==(const Session&) const = default;
    };
    struct Held
    {
        // Its address alone, to find it again while it is being destroyed.
        const QObject* key = nullptr;
        QPointer<QWidget> widget;
        QPointer<QWidget> focus;
        // Disabled by the hold (not by its owner), so enabled again on the way back.
        bool disabled = false;
        // The session it belongs to; none when it comes back for anyone.
        std::optional<Session> session;
        std::vector<QMetaObject::Connection> connections;
    };

    std::optional<Session> currentSession() const;
    bool belongsToLockScreen(const QWidget* widget) const;
    bool isHoldable(const QWidget* widget) const;
    void hold(QWidget* widget, QWidget* focus, std::optional<Session> session);
    void forget(const QObject* widget);
    void sessionChanged();
    void cancel(QWidget* widget);
    void giveBack();
    void watch(bool on);

    ProviderContainer* m_container;
    QPointer<QWidget> m_covered;
    QPointer<QWidget> m_lockScreen;
    bool m_locked = false;
    bool m_watching = false;
    // Shown while locked: kept off the screen until the show ends, then held.
    std::vector<QPointer<QWidget>> m_arriving;
    std::vector<Held> m_held;
    ProviderSubscription m_authSubscription;
};

} // namespace varnek
