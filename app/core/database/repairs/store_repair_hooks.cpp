#include "core/database/repairs/store_repair_hooks.h"

#include "core/database/queries/stock_heal_queries.h"

namespace varnek {

open_time::OpenTimeOptions storeRepairHooks(open_time::OpenTimeOptions options,
                                            OwnerAnswerLookup answers)
{
    options.ensureMainWarehouseRule = [](SqlConnection& c) {
        StockHealQueries::ensureMainWarehouseRule(c);
    };
    fillDedupeHooks(options, options.recordAutoWrite, std::move(answers));
    return options;
}

} // namespace varnek
