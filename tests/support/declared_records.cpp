#include "support/declared_records.h"

namespace varnek::testing {

const DeclaredRecord* declaredRecord(const TableSchema& schema)
{
    for (const DeclaredRecord& record : declaredRecords()) {
        if (record.schema == &schema)
            return &record;
    }
    return nullptr;
}

} // namespace varnek::testing
