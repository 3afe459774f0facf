#include "core/database/migrations/upgrade_runner.h"

namespace varnek {

std::vector<UpgradeStep> upgradeSteps2To25()
{
    return {};
}

} // namespace varnek
