#include "core/database/sql_connection.h"

#include <sqlite3.h>

#include "platform/atomic_file.h"

namespace varnek {
namespace {

// Statements we keep prepared; beyond this, further texts are prepared for one use.
constexpr int kStatementCacheLimit = 256;

void bindAll(sqlite3* db, sqlite3_stmt* statement, const SqlArgs& args, const QString& sql)
{
    const int expected = sqlite3_bind_parameter_count(statement);
    if (expected != args.size()) {
        throw SqlError(QStringLiteral("statement expects %1 arguments, %2 given")
                           .arg(expected)
                           .arg(args.size()),
                       SQLITE_RANGE, sql);
    }
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& value = args.at(i);
        const int slot = i + 1;
        int rc = SQLITE_OK;
        if (value.isNull() || !value.isValid()) {
            rc = sqlite3_bind_null(statement, slot);
        } else {
            switch (value.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(statement, slot, value.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
                rc = sqlite3_bind_int64(statement, slot, value.toLongLong());
                break;
            case QMetaType::ULong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(statement, slot, qint64(value.toULongLong()));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(statement, slot, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                rc = sqlite3_bind_blob64(statement, slot, bytes.constData(),
                                         sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray text = value.toString().toUtf8();
                rc = sqlite3_bind_text64(statement, slot, text.constData(),
                                         sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            throw SqlError(QString::fromUtf8(sqlite3_errmsg(db)), rc, sql);
    }
}

} // namespace

SqlError::SqlError(const QString& message, int code, QString sql)
    : std::runtime_error(message.toStdString()), m_code(code), m_sql(std::move(sql))
{}

int SqlCursor::columnCount() const { return sqlite3_column_count(m_statement); }

QString SqlCursor::columnName(int index) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, index));
}

const char* SqlCursor::columnNameUtf8(int index) const
{
    return sqlite3_column_name(m_statement, index);
}

int SqlCursor::indexOf(const QString& name) const
{
    const QByteArray wanted = name.toUtf8();
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        if (wanted == sqlite3_column_name(m_statement, i))
            return i;
    }
    return -1;
}

SqlCursor::Type SqlCursor::type(int index) const
{
    return Type(sqlite3_column_type(m_statement, index));
}

qint64 SqlCursor::int64(int index) const { return sqlite3_column_int64(m_statement, index); }

double SqlCursor::real(int index) const { return sqlite3_column_double(m_statement, index); }

QString SqlCursor::text(int index) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, index));
}

QByteArray SqlCursor::blob(int index) const
{
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, index));
    return QByteArray(data, sqlite3_column_bytes(m_statement, index));
}

QVariant SqlCursor::value(int index) const
{
    switch (type(index)) {
    case Type::Integer: return QVariant(int64(index));
    case Type::Real: return QVariant(real(index));
    case Type::Text: return QVariant(text(index));
    case Type::Blob: return QVariant(blob(index));
    case Type::Null: return QVariant();
    }
    return QVariant();
}

QVariant SqlRows::value(std::size_t row, const QString& column) const
{
    const int index = indexOf(column);
    if (index < 0 || row >= rows.size())
        return QVariant();
    return rows[row].value(index);
}

SqlConnection::SqlConnection(const QString& path) : m_path(path)
{
    // SQLite makes a new file with the umask's mode and gives its "-wal" and "-shm" the
    // mode of the main file: a store made owner-only before SQLite sees it keeps all three
    // private. When this fails, SQLite's own open says what is wrong with the place.
    if (!path.isEmpty() && !path.startsWith(QLatin1Char(':')) && !path.startsWith(u"file:"))
        prepareOwnerOnlyFile(path);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                     : QStringLiteral("out of memory");
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SqlError(message, rc);
    }
    sqlite3_extended_result_codes(m_db, 1);
}

SqlConnection::~SqlConnection()
{
    for (auto& [sql, cached] : m_cache)
        sqlite3_finalize(cached.statement);
    sqlite3_close_v2(m_db);
}

bool SqlConnection::makeRoomInCache()
{
    if (int(m_cache.size()) < kStatementCacheLimit)
        return true;
    // The least recently used statement that no running query holds.
    for (auto recent = m_recent.end(); recent != m_recent.begin();) {
        --recent;
        const auto entry = m_cache.find(*recent);
        if (entry->second.lent)
            continue;
        sqlite3_finalize(entry->second.statement);
        m_cache.erase(entry);
        m_recent.erase(recent);
        return true;
    }
    return false;
}

void SqlConnection::fail(const QString& sql, int code) const
{
    throw SqlError(QString::fromUtf8(sqlite3_errmsg(m_db)), code, sql);
}

sqlite3_stmt* SqlConnection::prepareNew(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, text.constData(), int(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement, &tail);
    if (rc != SQLITE_OK)
        fail(sql, rc);
    if (!statement) // only white space or a comment
        throw SqlError(QStringLiteral("empty statement"), SQLITE_MISUSE, sql);
    if (tail && *tail) {
        // What follows may be white space or a comment; anything SQLite would prepare (or
        // fail to) is a second statement.
        sqlite3_stmt* next = nullptr;
        const int nextRc = sqlite3_prepare_v2(m_db, tail, -1, &next, nullptr);
        sqlite3_finalize(next);
        if (nextRc != SQLITE_OK || next) {
            sqlite3_finalize(statement);
            throw SqlError(
                QStringLiteral("more than one statement in one text; run it as a script"),
                SQLITE_MISUSE, sql);
        }
    }
    return statement;
}

SqlConnection::Statement::Statement(SqlConnection& connection, const QString& sql,
                                    const SqlArgs& args)
    : m_connection(connection), m_sql(sql)
{
    connection.requireTransactionKept(sql);
    auto& cache = connection.m_cache;
    auto it = cache.find(sql);
    if (it != cache.end() && !it->second.lent) {
        m_statement = it->second.statement;
        connection.m_recent.splice(connection.m_recent.begin(), connection.m_recent,
                                   it->second.recent);
    } else {
        m_statement = connection.prepareNew(sql);
        if (it == cache.end() && connection.makeRoomInCache()) {
            connection.m_recent.push_front(sql);
            it = cache
                     .emplace(sql, CachedStatement{m_statement, false, connection.m_recent.begin()})
                     .first;
        } else {
            it = cache.end();
        }
    }
    if (it != cache.end()) {
        it->second.lent = true;
        m_lent = &it->second.lent;
    }
    try {
        bindAll(connection.m_db, m_statement, args, sql);
    } catch (...) {
        sqlite3_reset(m_statement);
        if (m_lent)
            *m_lent = false;
        else
            sqlite3_finalize(m_statement);
        throw;
    }
}

SqlConnection::Statement::~Statement()
{
    // Every parameter is bound again on the next use, so resetting is enough.
    sqlite3_reset(m_statement);
    if (m_lent)
        *m_lent = false;
    else
        sqlite3_finalize(m_statement);
}

bool SqlConnection::Statement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_connection.fail(m_sql, rc);
}

int SqlConnection::execute(const QString& sql, const SqlArgs& args)
{
    Statement statement(*this, sql, args);
    while (statement.step()) {}
    return sqlite3_changes(m_db);
}

void SqlConnection::executeScript(const QString& sql)
{
    requireTransactionKept(sql);
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error)
                                      : QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_free(error);
        throw SqlError(message, rc, sql);
    }
}

qint64 SqlConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

int SqlConnection::changes() const { return sqlite3_changes(m_db); }

SqlRows SqlConnection::select(const QString& sql, const SqlArgs& args)
{
    SqlRows result;
    Statement statement(*this, sql, args);
    SqlCursor cursor(statement.handle());
    // The first step may prepare the statement again (the schema changed since it was
    // cached: "SELECT *" after an added column), so the columns are read after it.
    bool more = statement.step();
    const int count = cursor.columnCount();
    for (int i = 0; i < count; ++i)
        result.columns.append(cursor.columnName(i));
    for (; more; more = statement.step()) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row.append(cursor.value(i));
        result.rows.push_back(std::move(row));
    }
    return result;
}

QVariant SqlConnection::scalar(const QString& sql, const SqlArgs& args)
{
    QVariant value;
    bool seen = false;
    query(sql, args, [&](const SqlCursor& cursor) {
        if (!seen)
            value = cursor.value(0);
        seen = true;
    });
    return value;
}

bool SqlConnection::inTransaction() const { return sqlite3_get_autocommit(m_db) == 0; }

bool SqlConnection::transactionLost() const { return m_transactionHeld && !inTransaction(); }

void SqlConnection::requireTransactionKept(const QString& sql) const
{
    if (transactionLost())
        throw SqlError(QStringLiteral("the transaction was rolled back after an earlier failure; "
                                      "nothing more of it runs"),
                       SQLITE_ABORT_ROLLBACK, sql);
}

void SqlConnection::begin(const QString& sql)
{
    execute(sql);
    m_transactionHeld = true;
}

void SqlConnection::commit()
{
    // A lost transaction fails here too: COMMIT never runs in autocommit.
    execute(QStringLiteral("COMMIT"));
    m_transactionHeld = false;
}

void SqlConnection::rollback() noexcept
{
    m_transactionHeld = false;
    if (!inTransaction())
        return;
    try {
        execute(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // A failed rollback must not hide the error that caused it; SQLite undoes what is
        // left when the connection closes.
    }
}

} // namespace varnek
