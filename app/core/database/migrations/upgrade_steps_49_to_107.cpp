#include "core/database/migrations/upgrade_runner.h"

namespace varnek {

std::vector<UpgradeStep> upgradeSteps49To107()
{
    return {};
}

} // namespace varnek
