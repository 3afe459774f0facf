#include "core/database/migrations/upgrade_runner.h"

namespace varnek {

std::vector<UpgradeStep> upgradeSteps26To47()
{
    return {};
}

} // namespace varnek
