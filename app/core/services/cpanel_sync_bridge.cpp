#include "core/services/cpanel_sync_bridge.h"

namespace varnek {

QCoro::Task<bool> CpanelCloudSyncNotifier::syncNow(SyncNowOptions) { co_return false; }

const NotifierProvider<CpanelCloudSyncNotifier> cpanelSyncProvider(
    QStringLiteral("cpanelSyncProvider"),
    [](Ref&) { return std::make_shared<CpanelCloudSyncNotifier>(); });

} // namespace varnek
