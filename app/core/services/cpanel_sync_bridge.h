#pragma once

// The hosted relay as the rest of the app sees it. Code that changes shared data asks the
// relay for a sync soon (triggerDebouncedSync) and goes on; the sync engine also asks
// whether the relay is in use and may run one sync itself.
//
// Until the relay is set up, cpanelSyncProvider holds an inactive notifier: nothing is
// scheduled, nothing is sent, and every answer is false.

#include <qcoro/qcorotask.h>

#include "platform/provider_container.h"

namespace varnek {

struct SyncNowOptions
{
    // Runs a sync even while relay sync is switched off, and one more after a sync that is
    // already running.
    bool force = false;
};

class CpanelSyncBridge
{
public:
    virtual ~CpanelSyncBridge() = default;

    // Relay sync is switched on and the relay is connected (or holds a sync token).
    virtual bool isSyncActive() const = 0;
    // Runs one relay sync (or joins the running one) and answers whether it succeeded;
    // errors give false, never an exception.
    virtual QCoro::Task<bool> syncNow(SyncNowOptions options = {}) = 0;
    // Asks for a relay sync shortly after the last of a burst of changes. Returns at once
    // and never fails the caller.
    virtual void triggerDebouncedSync() = 0;
};

struct CpanelSyncState
{
    bool isSyncEnabled = false;
    bool isConnected = false;

    bool operator==(const CpanelSyncState&) const = default;
};

// The relay's state holder. This one stays inactive: relay sync off, never connected.
class CpanelCloudSyncNotifier : public Notifier<CpanelSyncState>, public CpanelSyncBridge
{
public:
    bool isSyncActive() const override { return false; }
    QCoro::Task<bool> syncNow(SyncNowOptions options = {}) override;
    void triggerDebouncedSync() override {}
};

extern const NotifierProvider<CpanelCloudSyncNotifier> cpanelSyncProvider;

} // namespace varnek
