#pragma once

#include <type_traits>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <list>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace varnek {

// An error of SQLite or of our layer over it, with SQLite's result code when there is one.
// Its text is SQLite's message (for instance "no such table: app_errors"), so callers can
// match on it.
class SqlError : public std::runtime_error
{
public:
    SqlError(const QString& message, int code = 0, QString sql = {});
    int code() const { return m_code; }
    // The statement that failed; never shown to users, never holds bound values.
    const QString& sql() const { return m_sql; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    int m_code;
    QString m_sql;
};

// Arguments bound to a statement's "?" parameters in order: null (an invalid QVariant),
// bool (as 0 or 1), any integer, double, QString, QByteArray (as a blob).
using SqlArgs = QVariantList;

// One result row while the statement is on it. Only valid inside the row callback.
class SqlCursor
{
public:
    enum class Type { Integer = 1, Real = 2, Text = 3, Blob = 4, Null = 5 };

    explicit SqlCursor(sqlite3_stmt* statement) : m_statement(statement) {}

    int columnCount() const;
    QString columnName(int index) const;
    // The same without a copy, valid while the statement is on this row.
    const char* columnNameUtf8(int index) const;
    // Index of the column with this result name, or -1.
    int indexOf(const QString& name) const;

    Type type(int index) const;
    bool isNull(int index) const { return type(index) == Type::Null; }
    qint64 int64(int index) const;
    double real(int index) const;
    QString text(int index) const;
    QByteArray blob(int index) const;
    // The stored value as it is: qint64, double, QString, QByteArray or an invalid QVariant.
    QVariant value(int index) const;

private:
    sqlite3_stmt* m_statement;
};

// A result read whole: column names once, then rows of values as SQLite stored them.
struct SqlRows
{
    QStringList columns;
    std::vector<QVariantList> rows;

    int indexOf(const QString& column) const { return int(columns.indexOf(column)); }
    QVariant value(std::size_t row, const QString& column) const;
    bool isEmpty() const { return rows.empty(); }
    std::size_t size() const { return rows.size(); }
};

// One SQLite connection, used by one thread at a time. Statements are prepared once per
// text and kept.
class SqlConnection
{
public:
    // Opens (and creates) the file; throws SqlError when it cannot.
    explicit SqlConnection(const QString& path);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    const QString& path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // Runs one statement that returns no rows we want; returns the number of rows changed.
    // A text of more than one statement is refused before anything of it runs (here and in
    // every other call that takes one statement): SQLite would run the first alone.
    int execute(const QString& sql, const SqlArgs& args = {});
    // Runs one or more statements separated by ";" without arguments.
    void executeScript(const QString& sql);
    qint64 lastInsertRowId() const;
    int changes() const;

    // Calls onRow for every result row, in order.
    template <class OnRow>
    void query(const QString& sql, const SqlArgs& args, OnRow&& onRow)
    {
        Statement statement(*this, sql, args);
        SqlCursor cursor(statement.handle());
        while (statement.step())
            onRow(cursor);
    }

    SqlRows select(const QString& sql, const SqlArgs& args = {});
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const SqlArgs& args = {});

    bool inTransaction() const;

    // A transaction that stays whole or not at all. SQLite rolls a transaction back by
    // itself after some failures (a full disk, an I/O error, an interrupt); a caller that
    // caught such a failure would otherwise go on in autocommit, each later statement
    // committed on its own. From begin() until commit() or rollback(), once the transaction
    // is gone every statement on this connection fails instead, so nothing written after
    // the loss reaches the file, and commit() reports the loss.
    void begin(const QString& sql = QStringLiteral("BEGIN IMMEDIATE"));
    void commit();
    // Ends the transaction begun here, rolling back what is left of it; never throws.
    void rollback() noexcept;
    // True when SQLite ended the transaction begun here behind the caller's back.
    bool transactionLost() const;

    // A prepared statement borrowed from the cache, reset and unbound when released.
    class Statement
    {
    public:
        Statement(SqlConnection& connection, const QString& sql, const SqlArgs& args);
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        // True while there is a row; false when done. Throws on an error.
        bool step();
        sqlite3_stmt* handle() const { return m_statement; }

    private:
        SqlConnection& m_connection;
        const QString& m_sql;
        sqlite3_stmt* m_statement = nullptr;
        // The cache entry lent to this statement, or nullptr for a one-use statement.
        bool* m_lent = nullptr;
    };

private:
    struct CachedStatement
    {
        sqlite3_stmt* statement = nullptr;
        bool lent = false; // in use by a running query (a nested query prepares its own)
        // Its place in m_recent, so a use moves it to the front without a search.
        std::list<QString>::iterator recent;
    };

    [[noreturn]] void fail(const QString& sql, int code) const;
    sqlite3_stmt* prepareNew(const QString& sql);
    // Frees a place in the statement cache when it is full; false when every entry is in use.
    bool makeRoomInCache();
    void requireTransactionKept(const QString& sql) const;

    QString m_path;
    sqlite3* m_db = nullptr;
    // Node-based, so an entry's address stays put while a statement holds it.
    std::unordered_map<QString, CachedStatement> m_cache;
    // The cached texts, most recently used first: a full cache lets go of the one unused
    // longest, so a connection that once ran many statements (an upgrade, a schema
    // creation) still caches the ones it runs now.
    std::list<QString> m_recent;
    // Between begin() and commit() or rollback().
    bool m_transactionHeld = false;
};

// Runs `body` in a write transaction taken at once (BEGIN IMMEDIATE), so that what it reads
// cannot be changed by another connection before it writes; commits when it returns and
// rolls back when it throws, reporting the body's error. Inside a transaction already open
// on this connection, `body` simply runs as part of it.
template <class Body>
decltype(auto) inImmediateTransaction(SqlConnection& connection, Body&& body)
{
    if (connection.inTransaction())
        return body();
    connection.begin();
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            connection.commit();
        } else {
            auto result = body();
            connection.commit();
            return result;
        }
    } catch (...) {
        connection.rollback();
        throw;
    }
}

} // namespace varnek
