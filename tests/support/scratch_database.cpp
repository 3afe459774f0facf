#include "support/scratch_database.h"

namespace varnek::testing {

ScratchDatabase::ScratchDatabase()
    : m_connection(std::make_unique<SqlConnection>(m_dir.filePath(QStringLiteral("scratch.db"))))
{
    m_connection->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
}

} // namespace varnek::testing
