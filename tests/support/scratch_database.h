#pragma once

#include <QTemporaryDir>

#include <memory>

#include "core/database/sql_connection.h"

namespace varnek::testing {

// A fresh SQLite file with foreign keys on, for tests of the table layer. Tables are
// created by the test from their declarations.
class ScratchDatabase
{
public:
    ScratchDatabase();
    SqlConnection& connection() { return *m_connection; }
    // Creates each declared table of the list.
    template <class... Rows>
    void create()
    {
        (m_connection->executeScript(Rows::schema().createTableSql()), ...);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SqlConnection> m_connection;
};

} // namespace varnek::testing
