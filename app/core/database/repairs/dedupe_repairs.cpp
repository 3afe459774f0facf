#include "core/database/repairs/dedupe_repairs.h"

#include <QDebug>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <set>
#include <utility>

#include "core/database/app_database.h"
#include "core/database/open_time/sync_uuids.h"
#include "core/database/queries/stock_heal_queries.h"
#include "core/database/sql_connection.h"
#include "platform/clock.h"

namespace varnek {

using open_time::AutoWrite;
using open_time::RecordAutoWrite;

namespace {

const QString kProducts = QStringLiteral("products");
const QString kCustomers = QStringLiteral("customers");

void print(const QString& line) { qDebug().noquote() << line; }

std::optional<QString> optionalText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// A stock as the audit shows it: the shortest exact decimal, with at least one decimal.
QString stockText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const double magnitude = std::fabs(value);
    QString text = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21)
                       ? QString::number(value, 'f', QLocale::FloatingPointShortest)
                       : QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString moneyText(double value) { return QString::number(value, 'f', 2); }

// Runs one merge so that it lands whole or not at all: totals added to the kept row and
// duplicates left live would count the same money twice. The caller sees the failure.
template <class Block>
void atomically(SqlConnection& connection, Block&& block)
{
    static const QString name = QStringLiteral("dedupe_merge");
    connection.execute(QStringLiteral("SAVEPOINT ") + name);
    try {
        block();
    } catch (...) {
        try {
            connection.execute(QStringLiteral("ROLLBACK TO ") + name);
            connection.execute(QStringLiteral("RELEASE ") + name);
        } catch (const std::exception&) {}
        throw;
    }
    connection.execute(QStringLiteral("RELEASE ") + name);
}

// Kept-row order within a key: rows that sync before rows that do not, then by UUID, then
// by id.
const QString kKeptOrder = QStringLiteral("(sync_uuid IS NULL), sync_uuid, id");

// ---- products ----------------------------------------------------------------------

const QString kBarcodeConsidered = QStringLiteral(
    "deleted_at IS NULL AND barcode IS NOT NULL AND length(trim(barcode)) >= 6");

struct ProductTwin
{
    qint64 id = 0;
    double stock = 0;
    QString barcode;
};

// Quantities this close count as equal: float sums of the ledger drift in the last digits.
constexpr double kStockTolerance = 0.0001;

// A product's ledger summed per warehouse.
using WarehouseQuantities = std::map<qint64, double>;

WarehouseQuantities ledgerByWarehouse(SqlConnection& connection, qint64 productId)
{
    WarehouseQuantities sums;
    connection.query(QStringLiteral("SELECT warehouse_id, TOTAL(quantity_delta) FROM stock_ledger "
                                    "WHERE product_id = ? GROUP BY warehouse_id"),
                     {productId},
                     [&sums](const SqlCursor& row) { sums[row.int64(0)] = row.real(1); });
    return sums;
}

bool cardDerived(SqlConnection& connection, qint64 productId)
{
    return connection
               .scalar(QStringLiteral("SELECT ") + StockHealQueries::cardDerivedSql
                           + QStringLiteral(" FROM products WHERE id = ?"),
                       {productId})
               .toLongLong()
           != 0;
}

double total(const WarehouseQuantities& quantities)
{
    double sum = 0;
    for (const auto& [warehouse, quantity] : quantities)
        sum += quantity;
    return sum;
}

// How one twin saw the stock before the merge.
struct TwinStock
{
    bool cardDerived = false;
    WarehouseQuantities ledger;
};

TwinStock twinStock(SqlConnection& connection, qint64 productId)
{
    return {cardDerived(connection, productId), ledgerByWarehouse(connection, productId)};
}

QString uuidOrLocalRef(SqlConnection& connection, const QString& table, qint64 id)
{
    const QString uuid =
        connection.scalar(QStringLiteral("SELECT sync_uuid FROM %1 WHERE id = ?").arg(table), {id})
            .toString();
    return uuid.isEmpty() ? QStringLiteral("l%1").arg(id) : uuid;
}

// Twins merge only when they hold the same stock seen twice (or the duplicate none), so the
// merged product holds one stock, never the sum. The merge moves the duplicate's ledger
// onto the kept product, and a card-derived product's card stock is its ledger's sum: left
// there, the duplicate's rows would count the stock a second time at the next heal. So the
// merged stock is decided once, from the twin whose ledger explains its stock (the kept one
// when it does), and adjusting ledger rows make every warehouse's ledger, its balance and
// the card agree with it. The adjusting row's UUID is the same on every device that makes
// the merge, so the devices of one shop adjust once between them.
void settleMergedStock(SqlConnection& connection, const RecordAutoWrite& record,
                       const ProductTwin& kept, const TwinStock& keptBefore,
                       const TwinStock& duplicateBefore, const ProductTwin& duplicate,
                       const QString& duplicateRef)
{
    if (!cardDerived(connection, kept.id))
        return; // the card stock stays authoritative and the ledger holds only debits

    WarehouseQuantities target = keptBefore.cardDerived ? keptBefore.ledger
                                                        : duplicateBefore.ledger;
    // A kept card that its own ledger does not explain stays the decided stock: what the
    // duplicate's ledger says beyond it goes to the warehouse that holds most of it.
    if (!keptBefore.cardDerived && !target.empty()) {
        const double missing = kept.stock - total(target);
        if (std::fabs(missing) > kStockTolerance) {
            auto largest = std::max_element(
                target.begin(), target.end(),
                [](const auto& a, const auto& b) { return a.second < b.second; });
            largest->second += missing;
        }
    }
    const WarehouseQuantities merged = ledgerByWarehouse(connection, kept.id);
    for (const auto& [warehouse, quantity] : merged)
        target.try_emplace(warehouse, 0.0);

    const qint64 now = Clock::current().nowSeconds();
    for (const auto& [warehouse, quantity] : target) {
        const auto found = merged.find(warehouse);
        const double delta = quantity - (found == merged.end() ? 0.0 : found->second);
        if (std::fabs(delta) > kStockTolerance) {
            const QString uuid = QStringLiteral("merge-%1-%2")
                                     .arg(duplicateRef,
                                          uuidOrLocalRef(connection, QStringLiteral("warehouses"),
                                                         warehouse));
            connection.execute(
                QStringLiteral("INSERT INTO stock_ledger (warehouse_id, product_id, movement_type, "
                               "quantity_delta, ref_type, ref_id, note, created_at, sync_uuid) "
                               "VALUES (?, ?, 'count_adjust', ?, 'merge', ?, ?, ?, ?)"),
                {warehouse, kept.id, delta, QStringLiteral("product:") + duplicateRef,
                 QStringLiteral("دمج توأم #%1 (باركود %2)").arg(duplicate.id).arg(kept.barcode),
                 now, uuid});
            if (record) {
                AutoWrite write;
                write.writer = QStringLiteral("barcodeProductMerge");
                write.kind = QStringLiteral("stock");
                write.tableName = QStringLiteral("stock_ledger");
                write.rowRef = QStringLiteral("#%1 (باركود %2) @%3")
                                   .arg(kept.id)
                                   .arg(kept.barcode)
                                   .arg(warehouse);
                write.field = QStringLiteral("quantity_delta");
                write.after = stockText(delta);
                write.amount = delta;
                write.reason = QStringLiteral(
                    "المخزونُ نفسُه رُئي مرّتين ⇒ سطرُ تسويةٍ يُبقي مخزوناً واحداً");
                record(write);
            }
        }
        connection.execute(
            QStringLiteral("UPDATE warehouse_balances SET quantity = ?1, updated_at = ?2 "
                           "WHERE warehouse_id = ?3 AND product_id = ?4 AND ABS(quantity - ?1) > "
                           "?5"),
            {quantity, now, warehouse, kept.id, kStockTolerance});
        if (std::fabs(quantity) > kStockTolerance)
            connection.execute(QStringLiteral("INSERT OR IGNORE INTO warehouse_balances "
                                              "(warehouse_id, product_id, quantity, updated_at) "
                                              "VALUES (?, ?, ?, ?)"),
                               {warehouse, kept.id, quantity, now});
    }
    connection.execute(
        QStringLiteral("UPDATE products SET stock = ?1, updated_at = ?2 WHERE id = ?3 "
                       "AND ABS(stock - ?1) > ?4"),
        {total(target), now, kept.id, kStockTolerance});
}

// ---- customers ---------------------------------------------------------------------

// The phone with every space, "-", "(", ")" and "+" removed.
const QString kCleanPhone = QStringLiteral(
    "replace(replace(replace(replace(replace(COALESCE(phone, ''), ' ', ''), '-', ''), '(', ''), "
    "')', ''), '+', '')");

QString phoneConsidered()
{
    return QStringLiteral("deleted_at IS NULL AND length(%1) >= 9").arg(kCleanPhone);
}

QString phoneKey() { return QStringLiteral("substr(%1, -9)").arg(kCleanPhone); }

const QString kNameKey = QStringLiteral("lower(trim(COALESCE(name, '')))");

#define STAMP_COLUMNS                                                                              \
    "COALESCE(stamp_count, 0) AS stamp_count, COALESCE(stamp_earned, 0) AS stamp_earned"

const QString kAnonymousConsidered = QStringLiteral(
    "deleted_at IS NULL AND trim(COALESCE(name, '')) <> '' AND trim(COALESCE(phone, '')) = '' "
    "AND trim(COALESCE(email, '')) = '' AND trim(COALESCE(national_id, '')) = ''");

DedupeCustomer customerAt(const SqlRows& rows, std::size_t i)
{
    DedupeCustomer c;
    c.id = rows.value(i, QStringLiteral("id")).toLongLong();
    c.syncUuid = optionalText(rows.value(i, QStringLiteral("sync_uuid")));
    c.totalPurchases = rows.value(i, QStringLiteral("total_purchases")).toDouble();
    c.totalPaid = rows.value(i, QStringLiteral("total_paid")).toDouble();
    c.loyaltyWallet = rows.value(i, QStringLiteral("loyalty_wallet")).toDouble();
    c.stampCount = rows.value(i, QStringLiteral("stamp_count")).toLongLong();
    c.stampEarned = rows.value(i, QStringLiteral("stamp_earned")).toLongLong();
    c.nameKey = rows.value(i, QStringLiteral("name_key")).toString();
    c.key = rows.value(i, QStringLiteral("k")).toString();
    if (rows.indexOf(QStringLiteral("name")) >= 0)
        c.name = optionalText(rows.value(i, QStringLiteral("name")));
    if (rows.indexOf(QStringLiteral("phone")) >= 0)
        c.phone = optionalText(rows.value(i, QStringLiteral("phone")));
    return c;
}

// Runs of two or more rows with the same key, in the order read.
template <class Row>
std::vector<std::vector<Row>> groupsByKey(std::vector<Row> rows,
                                          const std::function<QString(const Row&)>& keyOf)
{
    std::vector<std::vector<Row>> groups;
    std::size_t start = 0;
    while (start < rows.size()) {
        std::size_t end = start + 1;
        while (end < rows.size() && keyOf(rows[end]) == keyOf(rows[start]))
            ++end;
        if (end - start >= 2)
            groups.emplace_back(std::make_move_iterator(rows.begin() + std::ptrdiff_t(start)),
                                std::make_move_iterator(rows.begin() + std::ptrdiff_t(end)));
        start = end;
    }
    return groups;
}

// The stamp goal of the shop's card, 0 when there is none (or no loyalty settings yet).
qint64 stampGoal(SqlConnection& connection)
{
    try {
        return connection
            .scalar(QStringLiteral("SELECT stamp_goal FROM loyalty_settings WHERE id = 1"))
            .toLongLong();
    } catch (const std::exception&) {
        return 0;
    }
}

// What folding the duplicates rows[1..] into rows[0] moves onto the kept row.
MovedTotals movedTotals(SqlConnection& connection, const CustomerGroup& rows)
{
    MovedTotals moved;
    qint64 stamps = 0;
    qint64 earned = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        moved.purchases += rows[i].totalPurchases;
        moved.paid += rows[i].totalPaid;
        moved.wallet += rows[i].loyaltyWallet;
        stamps += rows[i].stampCount;
        earned += rows[i].stampEarned;
    }
    if (stamps == 0 && earned == 0)
        return moved;
    // Two half-filled cards of one person make one card and more: the full cards among the
    // summed stamps are earned rewards, as a sale that reached the goal would have made them.
    const DedupeCustomer& kept = rows.front();
    qint64 count = kept.stampCount + stamps;
    qint64 full = kept.stampEarned + earned;
    if (const qint64 goal = stampGoal(connection); goal > 0 && count >= goal) {
        full += count / goal;
        count %= goal;
    }
    moved.stamps = count - kept.stampCount;
    moved.earned = full - kept.stampEarned;
    return moved;
}

// Folds rows[1..] of `rows` into rows[0]: the duplicates' totals and stamps are added to the
// kept row, each duplicate is merged, and the merge is recorded. Returns the rows merged away.
int foldCustomers(SqlConnection& connection, const RecordAutoWrite& record,
                  const CustomerGroup& rows, const QString& writer, const QString& label)
{
    if (rows.size() < 2)
        return 0;
    const MovedTotals moved = movedTotals(connection, rows);
    const qint64 keptId = rows.front().id;
    atomically(connection, [&] {
        if (moved.movesMoney()) {
            connection.execute(
                QStringLiteral(
                    "UPDATE customers SET total_purchases = COALESCE(total_purchases,0) + ?, "
                    "total_paid = COALESCE(total_paid,0) + ?, "
                    "loyalty_wallet = COALESCE(loyalty_wallet,0) + ? WHERE id = ?"),
                {moved.purchases, moved.paid, moved.wallet, keptId});
        }
        if (moved.movesStamps()) {
            connection.execute(
                QStringLiteral("UPDATE customers SET stamp_count = COALESCE(stamp_count,0) + ?, "
                               "stamp_earned = COALESCE(stamp_earned,0) + ? WHERE id = ?"),
                {moved.stamps, moved.earned, keptId});
        }
        for (std::size_t i = 1; i < rows.size(); ++i)
            open_time::repointAndTombstone(connection, kCustomers, keptId, rows[i].id, record);
    });
    DedupeRepairs::recordCustomerMerge(record, writer, rows, 0, rows.size(), label, moved);
    return int(rows.size()) - 1;
}

// Runs a repair on the handle's writer. Groups merged before a failure stay merged, so the
// table's watchers are woken whether the repair ended well or not.
QCoro::Task<int> mergeThroughHandle(AppDatabase* db, std::function<int(SqlConnection&)> repair,
                                    QString table)
{
    QPointer<AppDatabase> handle(db);
    auto task = db->write(std::move(repair), {table});
    try {
        co_return co_await std::move(task);
    } catch (...) {
        if (handle)
            handle->markTablesUpdated({table});
        throw;
    }
}

} // namespace

DedupeRepairs::DedupeRepairs(AppDatabase& db, RecordAutoWrite record, OwnerAnswerLookup answers)
    : m_db(&db), m_record(std::move(record)), m_answers(std::move(answers))
{}

QCoro::Task<int> DedupeRepairs::dedupeProductsByBarcode()
{
    return mergeThroughHandle(
        m_db, [record = m_record](SqlConnection& c) { return dedupeProductsByBarcode(c, record); },
        kProducts);
}

QCoro::Task<int> DedupeRepairs::dedupeCustomersByPhone()
{
    return mergeThroughHandle(
        m_db,
        [record = m_record, answers = m_answers](SqlConnection& c) {
            return dedupeCustomersByPhone(c, record, answers);
        },
        kCustomers);
}

QCoro::Task<int> DedupeRepairs::dedupeAnonymousCustomers()
{
    return mergeThroughHandle(
        m_db, [record = m_record](SqlConnection& c) { return dedupeAnonymousCustomers(c, record); },
        kCustomers);
}

QCoro::Task<QList<PhoneMergeQuestion>> DedupeRepairs::phoneMergeQuestions()
{
    return m_db->read(
        [answers = m_answers](SqlConnection& c) { return phoneMergeQuestions(c, answers); });
}

int DedupeRepairs::dedupeProductsByBarcode(SqlConnection& connection, const RecordAutoWrite& record)
{
    const QString shared = QStringLiteral("SELECT trim(barcode) FROM products WHERE %1 "
                                          "GROUP BY trim(barcode) HAVING COUNT(*) > 1")
                               .arg(kBarcodeConsidered);
    if (!connection.scalar(shared + QStringLiteral(" LIMIT 1")).isValid())
        return 0;

    // Only the shared barcodes' rows: the others would each form a group of one.
    const SqlRows rows = connection.select(
        QStringLiteral("SELECT id, COALESCE(stock, 0) AS stock, trim(barcode) AS k FROM products "
                       "WHERE %1 AND trim(barcode) IN (%2) ORDER BY k, %3")
            .arg(kBarcodeConsidered, shared, kKeptOrder));
    if (rows.size() < 2)
        return 0;
    std::vector<ProductTwin> twins;
    twins.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        twins.push_back({rows.value(i, QStringLiteral("id")).toLongLong(),
                         rows.value(i, QStringLiteral("stock")).toDouble(),
                         rows.value(i, QStringLiteral("k")).toString()});

    int conflicts = 0;
    int mergedGroups = 0;
    int mergedRows = 0;
    for (const auto& group : groupsByKey<ProductTwin>(
             std::move(twins), [](const ProductTwin& t) { return t.barcode; })) {
        const ProductTwin& kept = group.front();
        const bool conflict = std::any_of(
            group.begin() + 1, group.end(),
            [&](const ProductTwin& t) { return t.stock != 0 && t.stock != kept.stock; });
        if (conflict) {
            // Two different counts of one article: only a physical count can say which holds.
            ++conflicts;
            continue;
        }
        for (std::size_t i = 1; i < group.size(); ++i) {
            const ProductTwin& duplicate = group[i];
            atomically(connection, [&] {
                const TwinStock keptBefore = twinStock(connection, kept.id);
                const TwinStock duplicateBefore = twinStock(connection, duplicate.id);
                const QString duplicateRef = uuidOrLocalRef(connection, kProducts, duplicate.id);
                open_time::repointAndTombstone(connection, kProducts, kept.id, duplicate.id,
                                               record);
                settleMergedStock(connection, record, kept, keptBefore, duplicateBefore, duplicate,
                                  duplicateRef);
            });
            if (record) {
                AutoWrite write;
                write.writer = QStringLiteral("barcodeProductMerge");
                write.kind = QStringLiteral("stock");
                write.tableName = kProducts;
                write.rowRef =
                    QStringLiteral("#%1 (باركود %2)").arg(duplicate.id).arg(duplicate.barcode);
                write.field = QStringLiteral("deleted_at");
                write.before = QStringLiteral("مخزون ") + stockText(duplicate.stock);
                write.after = QStringLiteral("قبر · دُمج في #%1 (مخزونه %2)")
                                  .arg(kept.id)
                                  .arg(stockText(kept.stock));
                write.amount = duplicate.stock;
                write.reason = QStringLiteral("باركودٌ مكرّر بالمخزون نفسِه ⇒ دُمج في الباقي");
                record(write);
            }
            ++mergedRows;
        }
        ++mergedGroups;
    }
    if (conflicts > 0)
        print(QStringLiteral("🛑 [Dedupe/barcode] %1 باركوداً بمخزونين مختلفين — "
                             "لم "
                             "يُدمج، "
                             "ينتظر "
                             "الجرد")
                  .arg(conflicts));
    if (mergedRows > 0)
        print(QStringLiteral(
                  "🩹 [Dedupe/barcode] %1 باركود مكرّر → دُمج %2 صفّ")
                  .arg(mergedGroups)
                  .arg(mergedRows));
    return mergedRows;
}

std::vector<CustomerGroup> DedupeRepairs::phoneGroups(SqlConnection& connection)
{
    const QString shared = QStringLiteral(
                               "SELECT %1 FROM customers WHERE %2 GROUP BY %1 HAVING COUNT(*) > 1")
                               .arg(phoneKey(), phoneConsidered());
    if (!connection.scalar(shared + QStringLiteral(" LIMIT 1")).isValid())
        return {};
    const SqlRows rows = connection.select(
        QStringLiteral("SELECT id, sync_uuid, name, %1 AS name_key, phone, "
                       "COALESCE(total_purchases, 0) AS total_purchases, "
                       "COALESCE(total_paid, 0) AS total_paid, COALESCE(loyalty_wallet, 0) AS "
                       "loyalty_wallet, " STAMP_COLUMNS ", %2 AS k "
                       "FROM customers WHERE %3 AND %2 IN (%4) ORDER BY k, %5")
            .arg(kNameKey, phoneKey(), phoneConsidered(), shared, kKeptOrder));
    CustomerGroup all;
    all.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        all.push_back(customerAt(rows, i));
    return groupsByKey<DedupeCustomer>(std::move(all),
                                       [](const DedupeCustomer& c) { return c.key; });
}

bool DedupeRepairs::namesDiffer(const CustomerGroup& group)
{
    std::set<QString> names;
    for (const DedupeCustomer& row : group) {
        if (!row.nameKey.isEmpty())
            names.insert(row.nameKey);
    }
    return names.size() > 1;
}

QString DedupeRepairs::customerRef(const DedupeCustomer& row)
{
    if (row.syncUuid && !row.syncUuid->isEmpty())
        return *row.syncUuid;
    return QStringLiteral("l%1").arg(row.id);
}

QString DedupeRepairs::phoneQuestionId(const CustomerGroup& group)
{
    QStringList refs;
    for (const DedupeCustomer& row : group)
        refs.append(customerRef(row));
    std::sort(refs.begin(), refs.end());
    return QStringLiteral("phone-merge:") + refs.join(QLatin1Char('|'));
}

int DedupeRepairs::dedupeCustomersByPhone(SqlConnection& connection, const RecordAutoWrite& record,
                                          const OwnerAnswerLookup& answers)
{
    int mergedGroups = 0;
    int mergedRows = 0;
    for (const CustomerGroup& group : phoneGroups(connection)) {
        if (namesDiffer(group)) {
            // Two people may share a family phone: only the owner's "yes" merges them.
            const OwnerAnswerState state = answers ? answers(connection, phoneQuestionId(group))
                                                   : OwnerAnswerState{};
            if (state.settled != QStringLiteral("yes"))
                continue;
        }
        const int merged = foldCustomers(
            connection, record, group, QStringLiteral("phoneCustomerMerge"),
            QStringLiteral("زبائنُ بالهاتف نفسِه (…%1)").arg(group.front().key));
        if (merged > 0) {
            ++mergedGroups;
            mergedRows += merged;
        }
    }
    if (mergedRows > 0)
        print(QStringLiteral("🩹 [Dedupe/phone] %1 هاتف مكرّر → دُمج %2 صفّ")
                  .arg(mergedGroups)
                  .arg(mergedRows));
    return mergedRows;
}

int DedupeRepairs::dedupeAnonymousCustomers(SqlConnection& connection,
                                            const RecordAutoWrite& record)
{
    const QString shared = QStringLiteral(
                               "SELECT %1 FROM customers WHERE %2 GROUP BY %1 HAVING COUNT(*) > 1")
                               .arg(kNameKey, kAnonymousConsidered);
    if (!connection.scalar(shared + QStringLiteral(" LIMIT 1")).isValid())
        return 0;
    const SqlRows rows = connection.select(
        QStringLiteral(
            "SELECT id, sync_uuid, COALESCE(total_purchases, 0) AS total_purchases, "
            "COALESCE(total_paid, 0) AS total_paid, COALESCE(loyalty_wallet, 0) AS "
            "loyalty_wallet, " STAMP_COLUMNS ", %1 AS name_key, %1 AS k, "
            "EXISTS (SELECT 1 FROM orders o WHERE o.customer_id = customers.id AND o.deleted_at IS "
            "NULL) "
            "AS has_orders "
            "FROM customers WHERE %2 AND %1 IN (%3) ORDER BY k, %4")
            .arg(kNameKey, kAnonymousConsidered, shared, kKeptOrder));
    if (rows.size() < 2)
        return 0;

    struct Candidate
    {
        DedupeCustomer row;
        bool carriesAccount = false;
    };
    std::vector<Candidate> all;
    all.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Candidate c{customerAt(rows, i), false};
        // Stamps are a loyalty card of someone: two cards under one name stay two cards.
        c.carriesAccount = c.row.totalPurchases != 0 || c.row.totalPaid != 0
                           || c.row.loyaltyWallet != 0 || c.row.stampCount != 0
                           || c.row.stampEarned != 0
                           || rows.value(i, QStringLiteral("has_orders")).toLongLong() != 0;
        all.push_back(std::move(c));
    }

    int mergedGroups = 0;
    int mergedRows = 0;
    for (const auto& group :
         groupsByKey<Candidate>(std::move(all), [](const Candidate& c) { return c.row.key; })) {
        // A shared name without any contact is no proof of one person: two credit accounts
        // under "Ahmed" stay apart. Rows without an account are the walk-in copies; they
        // fold into the one account when there is one, otherwise into the first row.
        CustomerGroup accounts;
        CustomerGroup plain;
        for (const Candidate& c : group)
            (c.carriesAccount ? accounts : plain).push_back(c.row);
        CustomerGroup folded;
        if (accounts.size() == 1) {
            folded.push_back(accounts.front());
            folded.insert(folded.end(), plain.begin(), plain.end());
        } else {
            folded = std::move(plain);
        }
        const int merged = foldCustomers(
            connection, record, folded, QStringLiteral("anonCustomerMerge"),
            QStringLiteral("زبائنُ بلا هاتفٍ ولا بريدٍ باسم «%1»").arg(group.front().row.key));
        if (merged > 0) {
            ++mergedGroups;
            mergedRows += merged;
        }
    }
    if (mergedRows > 0)
        print(QStringLiteral(
                  "🩹 [Dedupe/anon] %1 اسماً مجهول الهوية → دُمج %2 صفّ")
                  .arg(mergedGroups)
                  .arg(mergedRows));
    return mergedRows;
}

QList<PhoneMergeQuestion> DedupeRepairs::phoneMergeQuestions(SqlConnection& connection,
                                                             const OwnerAnswerLookup& answers)
{
    QList<PhoneMergeQuestion> questions;
    for (const CustomerGroup& group : phoneGroups(connection)) {
        if (!namesDiffer(group))
            continue;
        PhoneMergeQuestion question;
        question.id = phoneQuestionId(group);
        const OwnerAnswerState state = answers ? answers(connection, question.id)
                                               : OwnerAnswerState{};
        // Any settled answer, "no" included, closes the question for this exact group.
        if (state.settled)
            continue;
        for (const DedupeCustomer& row : group)
            question.names.append(row.name.value_or(QString()));
        question.phone = group.front().phone.value_or(QString());
        question.deviceAnswers = state.deviceAnswers;
        questions.append(std::move(question));
    }
    return questions;
}

void DedupeRepairs::recordCustomerMerge(const RecordAutoWrite& record, const QString& writer,
                                        const CustomerGroup& rows, std::size_t first,
                                        std::size_t end, const QString& label,
                                        const MovedTotals& moved)
{
    if (!record || first >= end || end > rows.size())
        return;
    const DedupeCustomer& kept = rows[first];
    const std::size_t duplicates = end - first - 1;
    const double movedPurchases = moved.purchases;
    const double movedPaid = moved.paid;
    const double movedWallet = moved.wallet;
    // Every record of the merge names a customers row and the writer.
    const auto customerWrite = [&](const QString& kind, qint64 rowId, const QString& field) {
        AutoWrite write;
        write.writer = writer;
        write.kind = kind;
        write.tableName = kCustomers;
        write.rowRef = QStringLiteral("#%1").arg(rowId);
        write.field = field;
        return write;
    };
    if (moved.movesMoney()) {
        AutoWrite totals = customerWrite(
            QStringLiteral("money"), kept.id,
            QStringLiteral("total_purchases|total_paid|loyalty_wallet"));
        totals.before = QStringList{moneyText(kept.totalPurchases), moneyText(kept.totalPaid),
                                    moneyText(kept.loyaltyWallet)}
                            .join(QLatin1Char('|'));
        totals.after = QStringList{moneyText(kept.totalPurchases + movedPurchases),
                                   moneyText(kept.totalPaid + movedPaid),
                                   moneyText(kept.loyaltyWallet + movedWallet)}
                           .join(QLatin1Char('|'));
        totals.amount = movedPurchases;
        totals.reason = label + QStringLiteral(" ⇒ جُمعت مجاميعُ %1 نسخةً في الباقي").arg(duplicates);
        record(totals);
    }
    if (moved.movesStamps()) {
        AutoWrite stamps = customerWrite(QStringLiteral("other"), kept.id,
                                         QStringLiteral("stamp_count|stamp_earned"));
        stamps.before = QStringLiteral("%1|%2").arg(kept.stampCount).arg(kept.stampEarned);
        stamps.after = QStringLiteral("%1|%2")
                           .arg(kept.stampCount + moved.stamps)
                           .arg(kept.stampEarned + moved.earned);
        stamps.reason = label + QStringLiteral(" ⇒ جُمعت طوابعُ %1 نسخةً في الباقي").arg(duplicates);
        record(stamps);
    }
    for (std::size_t i = first + 1; i < end; ++i) {
        AutoWrite write = customerWrite(QStringLiteral("money"), rows[i].id,
                                        QStringLiteral("deleted_at"));
        write.after = QStringLiteral("قبر · دُمج في #%1").arg(kept.id);
        write.reason = label + QStringLiteral(" ⇒ فواتيرُه نُقلت إلى #%1").arg(kept.id);
        record(write);
    }
}

void fillDedupeHooks(open_time::OpenTimeOptions& options, RecordAutoWrite record,
                     OwnerAnswerLookup answers)
{
    options.dedupeProductsByBarcode = [record](SqlConnection& c) {
        DedupeRepairs::dedupeProductsByBarcode(c, record);
    };
    options.dedupeCustomersByPhone = [record, answers = std::move(answers)](SqlConnection& c) {
        DedupeRepairs::dedupeCustomersByPhone(c, record, answers);
    };
    options.dedupeAnonymousCustomers = [record](SqlConnection& c) {
        DedupeRepairs::dedupeAnonymousCustomers(c, record);
    };
}

} // namespace varnek
