#include "core/database/migrations/upgrade_runner.h"

namespace varnek {

std::vector<UpgradeStep> upgradeStep48()
{
    return {};
}

} // namespace varnek
