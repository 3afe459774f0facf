#include "core/providers/active_store_provider.h"

namespace varnek {

const NotifierProvider<ActiveStoreDbFileNameNotifier> activeStoreDbFileNameProvider(
    QStringLiteral("activeStoreDbFileNameProvider"),
    [](Ref&) { return std::make_shared<ActiveStoreDbFileNameNotifier>(); });

} // namespace varnek
