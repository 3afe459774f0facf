#include "support/large_store.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/open_time/open_time_sequence.h"
#include "core/database/schema_creation.h"
#include "core/database/sql_connection.h"

namespace varnek::bench {
namespace {

// Bump when the rows seeded for the same sizes change, so old cache files are not reused.
constexpr int kSeedingVersion = 1;
constexpr quint64 kSeed = 0x5EED'0F'5A1E5ULL;
constexpr qint64 kStart = 1700000000; // the store's first day

// Draws that give the same numbers with every standard library.
class Draws
{
public:
    explicit Draws(quint64 seed) : m_engine(seed) {}
    // 0 <= result < n
    int below(int n) { return int(m_engine() % quint64(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
    // A version 4 UUID, so a row never waits for the insert trigger to stamp a random one.
    std::string uuid()
    {
        const quint64 a = m_engine();
        const quint64 b = m_engine();
        char text[37];
        std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx", unsigned(a >> 32),
                      unsigned(a >> 16) & 0xffffu, unsigned(a) & 0xfffu,
                      unsigned(0x8000u | (unsigned(b >> 48) & 0x3fffu)),
                      static_cast<unsigned long long>(b & 0xffffffffffffULL));
        return text;
    }

private:
    std::mt19937_64 m_engine;
};

// INSERT of many rows per statement through SQLite's own binding: the layer's argument
// lists cost more than the statement itself at a million rows. A row's values wait in a
// buffer until a statement's worth is there, so the last, shorter batch gets its own
// statement.
class MultiRowInsert
{
public:
    MultiRowInsert(SqlConnection& connection, std::string table, std::vector<std::string> columns,
                   int rowsPerStatement = 128)
        : m_connection(connection), m_table(std::move(table)), m_columns(std::move(columns)),
          m_rowsPerStatement(rowsPerStatement)
    {
        m_cells.reserve(std::size_t(m_rowsPerStatement) * m_columns.size());
        m_full = prepare(m_rowsPerStatement);
    }
    ~MultiRowInsert() { sqlite3_finalize(m_full); }
    MultiRowInsert(const MultiRowInsert&) = delete;
    MultiRowInsert& operator=(const MultiRowInsert&) = delete;

    MultiRowInsert& integer(qint64 value) { return add({Cell::Integer, value, 0, {}}); }
    MultiRowInsert& real(double value) { return add({Cell::Real, 0, value, {}}); }
    MultiRowInsert& text(std::string value) { return add({Cell::Text, 0, 0, std::move(value)}); }
    MultiRowInsert& blob(std::string bytes) { return add({Cell::Blob, 0, 0, std::move(bytes)}); }
    MultiRowInsert& null() { return add({Cell::Null, 0, 0, {}}); }

    void endRow()
    {
        const std::size_t width = m_columns.size();
        if (m_cells.size() != std::size_t(m_rows + 1) * width)
            throw SqlError(QStringLiteral("a row of %1 has %2 values instead of %3")
                               .arg(QString::fromStdString(m_table))
                               .arg(m_cells.size() - std::size_t(m_rows) * width)
                               .arg(width));
        if (++m_rows == m_rowsPerStatement)
            run(m_full);
    }

    // Writes the rows still waiting.
    void finish()
    {
        if (m_rows == 0)
            return;
        sqlite3_stmt* tail = prepare(m_rows);
        try {
            run(tail);
        } catch (...) {
            sqlite3_finalize(tail);
            throw;
        }
        sqlite3_finalize(tail);
    }

private:
    struct Cell
    {
        enum Kind { Integer, Real, Text, Blob, Null } kind;
        qint64 integer;
        double real;
        std::string bytes;
    };

    MultiRowInsert& add(Cell cell)
    {
        m_cells.push_back(std::move(cell));
        return *this;
    }
    [[noreturn]] void fail(int rc) const
    {
        throw SqlError(QString::fromUtf8(sqlite3_errmsg(m_connection.handle())), rc,
                       QStringLiteral("INSERT INTO %1").arg(QString::fromStdString(m_table)));
    }
    sqlite3_stmt* prepare(int rows) const
    {
        std::string row = "(";
        for (std::size_t c = 0; c < m_columns.size(); ++c)
            row += c == 0 ? "?" : ",?";
        row += ")";
        std::string sql = "INSERT INTO " + m_table + " (";
        for (std::size_t c = 0; c < m_columns.size(); ++c)
            sql += (c == 0 ? "" : ", ") + m_columns[c];
        sql += ") VALUES ";
        for (int r = 0; r < rows; ++r)
            sql += (r == 0 ? "" : ",") + row;
        sqlite3_stmt* statement = nullptr;
        const int rc = sqlite3_prepare_v3(m_connection.handle(), sql.c_str(), int(sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
        return statement;
    }
    void run(sqlite3_stmt* statement)
    {
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            const Cell& cell = m_cells[i];
            const int at = int(i) + 1;
            int rc = SQLITE_OK;
            switch (cell.kind) {
            case Cell::Integer: rc = sqlite3_bind_int64(statement, at, cell.integer); break;
            case Cell::Real: rc = sqlite3_bind_double(statement, at, cell.real); break;
            case Cell::Text:
                rc = sqlite3_bind_text(statement, at, cell.bytes.data(), int(cell.bytes.size()),
                                       SQLITE_STATIC);
                break;
            case Cell::Blob:
                rc = sqlite3_bind_blob(statement, at, cell.bytes.data(), int(cell.bytes.size()),
                                       SQLITE_STATIC);
                break;
            case Cell::Null: rc = sqlite3_bind_null(statement, at); break;
            }
            if (rc != SQLITE_OK)
                fail(rc);
        }
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (rc != SQLITE_DONE)
            fail(rc);
        m_cells.clear();
        m_rows = 0;
    }

    SqlConnection& m_connection;
    std::string m_table;
    std::vector<std::string> m_columns;
    int m_rowsPerStatement;
    sqlite3_stmt* m_full = nullptr;
    std::vector<Cell> m_cells;
    int m_rows = 0;
};

// An EAN-13 code of 12 digits and their check digit.
std::string ean13(qint64 base)
{
    char digits[14];
    std::snprintf(digits, sizeof digits, "%012lld", static_cast<long long>(base));
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
    digits[12] = char('0' + (10 - sum % 10) % 10);
    digits[13] = '\0';
    return digits;
}

std::string number(qint64 value) { return std::to_string(value); }

// A label and a number. Appended rather than written as the sum of the two: GCC 12 at -O3
// reports a false overlap for a string inserted at the front.
std::string labelled(const char* label, qint64 value)
{
    std::string text(label);
    text += number(value);
    return text;
}

double roundMoney2(double value) { return std::round(value * 100.0) / 100.0; }

// What the store's products look like, by id: a quarter of the catalogue is never tracked
// in warehouses; a few products belong to one warehouse, a few are hidden from the till or
// deleted, and every tenth carries its picture inline.
bool isTracked(int product) { return product % 4 != 0; }
bool isSellable(int product) { return product % 50 != 0 && product % 97 != 0; }
double priceOf(int product) { return 5.0 + product % 50; }
double costOf(int product) { return roundMoney2(priceOf(product) * 0.62); }

// The balance of a tracked product in a warehouse: some positive, some at zero, some below
// and some traces, so both answers of the till's negative-stock setting have work to do.
double balanceOf(int product, int warehouse)
{
    switch ((product + warehouse) % 5) {
    case 0: return 0.0;
    case 1: return -2.0;
    case 2: return 0.00005;
    default: return 3.0 * warehouse;
    }
}

void seedWarehouses(SqlConnection& c, const LargeStoreSizes& sizes, Draws& draw)
{
    MultiRowInsert rows(
        c, "warehouses",
        {"id", "code", "name", "city", "is_active", "is_main", "created_at", "sync_uuid"});
    for (int w = 1; w <= sizes.warehouses; ++w) {
        rows.integer(w)
            .text(labelled("W", w))
            .text(w == 1 ? "Magasin" : labelled("Dépôt ", w))
            .text(w % 2 ? "Casablanca" : "Rabat")
            .integer(1)
            .integer(w == 1)
            .integer(kStart)
            .text(draw.uuid());
        rows.endRow();
    }
    rows.finish();
}

void seedProducts(SqlConnection& c, const LargeStoreSizes& sizes, Draws& draw)
{
    MultiRowInsert rows(c, "products",
                        {"id", "name", "barcode", "price", "cost_price", "stock", "created_at",
                         "updated_at", "visible_in_pos", "warehouse_id", "deleted_at",
                         "image_bytes", "sync_uuid"},
                        64);
    const std::string picture(2048, 'x');
    for (int i = 1; i <= sizes.products; ++i) {
        rows.integer(i)
            .text(labelled("Produit ", i))
            .text(ean13(611000000000 + i))
            .real(priceOf(i))
            .real(costOf(i))
            .real(double(i % 17))
            .integer(kStart + i)
            .integer(kStart + i)
            .integer(i % 50 != 0);
        if (i % 29 == 0)
            rows.integer(1 + i % sizes.warehouses);
        else
            rows.null();
        if (i % 97 == 0)
            rows.integer(kStart);
        else
            rows.null();
        if (i % 10 == 0)
            rows.blob(picture);
        else
            rows.null();
        rows.text(draw.uuid());
        rows.endRow();
    }
    rows.finish();
}

void seedBalances(SqlConnection& c, const LargeStoreSizes& sizes)
{
    MultiRowInsert rows(c, "warehouse_balances",
                        {"warehouse_id", "product_id", "quantity", "updated_at"});
    for (int i = 1; i <= sizes.products; ++i) {
        if (!isTracked(i))
            continue;
        for (int w = 1; w <= sizes.warehouses; ++w) {
            rows.integer(w).integer(i).real(balanceOf(i, w)).integer(kStart + 86400 * 365);
            rows.endRow();
        }
    }
    rows.finish();
}

// The ledger over every tracked product in every warehouse, in the order a year of trade
// writes it: each pair opens with a stock, then sales, purchases, returns and transfers
// come in turn, and a count closes it so that its deltas add up to the pair's balance.
void seedLedger(SqlConnection& c, const LargeStoreSizes& sizes, Draws& draw)
{
    struct Pair
    {
        int product;
        int warehouse;
        double sum;
    };
    std::vector<Pair> pairs;
    for (int i = 1; i <= sizes.products; ++i) {
        if (isTracked(i))
            for (int w = 1; w <= sizes.warehouses; ++w)
                pairs.push_back({i, w, 0.0});
    }
    if (pairs.empty())
        return;
    const qint64 count = qint64(pairs.size());
    const qint64 base = sizes.ledgerRows / count;
    const qint64 longer = sizes.ledgerRows % count; // the first pairs get one row more
    const qint64 year = 86400 * 365;

    MultiRowInsert rows(c, "stock_ledger",
                        {"warehouse_id", "product_id", "movement_type", "quantity_delta",
                         "unit_cost", "ref_type", "ref_id", "created_at", "sync_uuid"});
    qint64 written = 0;
    for (qint64 round = 0; round < base + (longer > 0 ? 1 : 0); ++round) {
        const qint64 inRound = round < base ? count : longer;
        for (qint64 j = 0; j < inRound; ++j) {
            Pair& pair = pairs[std::size_t(j)];
            const qint64 rowsOfPair = base + (j < longer ? 1 : 0);
            const bool last = round == rowsOfPair - 1;
            std::string type;
            double delta = 0;
            bool costed = false;
            bool ofOrder = false;
            if (last) {
                type = round == 0 ? "opening" : "adjustment";
                delta = balanceOf(pair.product, pair.warehouse) - pair.sum;
                costed = round == 0;
            } else if (round == 0) {
                type = "opening";
                delta = draw.between(10, 60);
                costed = true;
            } else {
                const int roll = draw.below(100);
                if (roll < 55) {
                    type = "sale";
                    delta = -draw.between(1, 3);
                    ofOrder = true;
                } else if (roll < 70) {
                    type = "purchase";
                    delta = draw.between(12, 48);
                    costed = true;
                } else if (roll < 75) {
                    type = "return";
                    delta = 1;
                    ofOrder = true;
                } else if (roll < 85) {
                    type = "transfer_out";
                    delta = -draw.between(1, 5);
                } else if (roll < 95) {
                    type = "transfer_in";
                    delta = draw.between(1, 5);
                } else {
                    type = "adjustment";
                    delta = draw.chance(50) ? 1 : -1;
                }
            }
            pair.sum += delta;
            rows.integer(pair.warehouse).integer(pair.product).text(std::move(type)).real(delta);
            if (costed)
                rows.real(costOf(pair.product));
            else
                rows.null();
            if (ofOrder && sizes.orders > 0)
                rows.text("order").text(number(draw.between(1, sizes.orders)));
            else
                rows.null().null();
            rows.integer(kStart + written * year / sizes.ledgerRows).text(draw.uuid());
            rows.endRow();
            ++written;
        }
    }
    rows.finish();
}

// Completed counter sales of one to five lines of sellable products, paid in full.
void seedOrders(SqlConnection& c, const LargeStoreSizes& sizes, Draws& draw)
{
    struct Line
    {
        int order;
        int product;
        int quantity;
    };
    std::vector<Line> lines;
    lines.reserve(std::size_t(sizes.orders) * 3);
    std::vector<double> totals(std::size_t(sizes.orders) + 1, 0.0);
    for (int o = 1; o <= sizes.orders; ++o) {
        const int count = draw.between(1, 5);
        for (int l = 0; l < count; ++l) {
            int product = draw.between(1, sizes.products);
            while (!isSellable(product))
                product = draw.between(1, sizes.products);
            const int quantity = draw.between(1, 3);
            lines.push_back({o, product, quantity});
            totals[std::size_t(o)] += priceOf(product) * quantity;
        }
    }

    const char* const cashiers[] = {"Salma", "Youssef", "Karim"};
    const qint64 year = 86400 * 365;
    {
        MultiRowInsert rows(c, "orders",
                            {"id", "invoice_number", "subtotal", "total", "paid_amount",
                             "payment_method", "status", "user_name", "created_at", "sync_uuid",
                             "document_type"});
        char invoice[24];
        for (int o = 1; o <= sizes.orders; ++o) {
            const double total = roundMoney2(totals[std::size_t(o)]);
            std::snprintf(invoice, sizeof invoice, "FAC-%07d", o);
            rows.integer(o)
                .text(invoice)
                .real(total)
                .real(total)
                .real(total)
                .text(draw.chance(75) ? "cash" : "card")
                .text("completed")
                .text(cashiers[draw.below(3)])
                .integer(kStart + qint64(o - 1) * year / sizes.orders)
                .text(draw.uuid())
                .text("invoice");
            rows.endRow();
        }
        rows.finish();
    }
    MultiRowInsert rows(c, "order_items",
                        {"order_id", "product_id", "product_name", "unit_price", "unit_cost",
                         "quantity", "subtotal", "sync_uuid"});
    for (const Line& line : lines) {
        rows.integer(line.order)
            .integer(line.product)
            .text(labelled("Produit ", line.product))
            .real(priceOf(line.product))
            .real(costOf(line.product))
            .integer(line.quantity)
            .real(roundMoney2(priceOf(line.product) * line.quantity))
            .text(draw.uuid());
        rows.endRow();
    }
    rows.finish();
}

// The schema as this build makes it: a change to a table or an index gives another digest
// even where the version number stayed.
QString schemaDigest()
{
    SqlConnection c(QStringLiteral(":memory:"));
    createStoreSchema(c);
    open_time::runOpenTimeSequence(c, std::nullopt, AppDatabase::schemaVersion);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    c.query(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"), {},
            [&hash](const SqlCursor& row) {
                for (int i = 0; i < 3; ++i) {
                    hash.addData(row.text(i).toUtf8());
                    hash.addData("\n");
                }
            });
    return QString::fromLatin1(hash.result().toHex().left(10));
}

QString sizesKey(const LargeStoreSizes& sizes)
{
    return QStringLiteral("p%1-w%2-l%3-o%4")
        .arg(sizes.products)
        .arg(sizes.warehouses)
        .arg(sizes.ledgerRows)
        .arg(sizes.orders);
}

} // namespace
} // namespace varnek::bench

namespace varnek::bench {

void seedLargeStore(SqlConnection& connection, const LargeStoreSizes& sizes)
{
    createStoreSchema(connection);
    open_time::runOpenTimeSequence(connection, std::nullopt, AppDatabase::schemaVersion);
    // Nothing to protect while the file is made: a failed seeding leaves a file nobody uses.
    connection.executeScript(
        QStringLiteral("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; "
                       "PRAGMA cache_size = -262144;"));
    Draws draw(kSeed);
    inImmediateTransaction(connection, [&] {
        // Index entries written row by row land all over their trees; an index built once
        // the rows are in sorts them, several times faster. The indexes come back as the
        // schema wrote them.
        const SqlRows indexes = connection.select(
            QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS "
                           "NOT NULL AND tbl_name IN ('warehouses', 'products', "
                           "'warehouse_balances', 'stock_ledger', 'orders', 'order_items')"));
        for (std::size_t i = 0; i < indexes.size(); ++i)
            connection.execute(QStringLiteral("DROP INDEX \"%1\"")
                                   .arg(indexes.value(i, QStringLiteral("name")).toString()));
        seedWarehouses(connection, sizes, draw);
        seedProducts(connection, sizes, draw);
        seedBalances(connection, sizes);
        seedLedger(connection, sizes, draw);
        seedOrders(connection, sizes, draw);
        for (std::size_t i = 0; i < indexes.size(); ++i)
            connection.execute(indexes.value(i, QStringLiteral("sql")).toString());
    });
    connection.executeScript(QStringLiteral("ANALYZE; PRAGMA journal_mode = DELETE;"));
}

QString largeStoreFileName(const LargeStoreSizes& sizes)
{
    return QStringLiteral("large-store-s%1-%2-g%3-%4.db")
        .arg(AppDatabase::schemaVersion)
        .arg(schemaDigest())
        .arg(kSeedingVersion)
        .arg(sizesKey(sizes));
}

QString largeStorePath(const LargeStoreSizes& sizes, const QString& folder)
{
    const QDir dir(folder.isEmpty()
                       ? QCoreApplication::applicationDirPath() + QStringLiteral("/large-stores")
                       : folder);
    if (!dir.mkpath(QStringLiteral(".")))
        throw SqlError(QStringLiteral("cannot make the folder %1").arg(dir.path()));
    const QString name = largeStoreFileName(sizes);
    const QString path = dir.filePath(name);
    if (QFile::exists(path))
        return path;

    // A store of the same sizes made for an older schema or seeding is of no further use;
    // at a few hundred megabytes each they are not left to pile up.
    const QStringList stale = dir.entryList(
        {QStringLiteral("large-store-*-%1.db*").arg(sizesKey(sizes))}, QDir::Files);
    for (const QString& old : stale)
        QFile::remove(dir.filePath(old));

    const QString making = path + QStringLiteral(".making");
    QElapsedTimer timer;
    timer.start();
    {
        SqlConnection c(making);
        seedLargeStore(c, sizes);
    }
    if (!QFile::rename(making, path))
        throw SqlError(QStringLiteral("cannot rename %1").arg(making));
    std::fprintf(stderr, "large store seeded in %lld ms: %s\n",
                 static_cast<long long>(timer.elapsed()), qPrintable(path));
    return path;
}

} // namespace varnek::bench
