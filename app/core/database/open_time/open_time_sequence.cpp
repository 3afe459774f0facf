#include "core/database/open_time/open_time_sequence.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/database/app_database.h"
#include "core/database/migrations/upgrade_runner.h"
#include "core/database/open_time/default_warehouse_heal.h"
#include "core/database/open_time/open_time_print.h"
#include "core/database/open_time/raw_sql_tables.h"
#include "core/database/open_time/sync_uuids.h"
#include "core/database/open_time/tombstone_queue.h"
#include "core/database/seed_data.h"
#include "core/database/shared_indexes.h"
#include "core/database/sql_connection.h"
#include "core/database/table_ops.h"
#include "core/database/table_registry.h"

namespace varnek::open_time {
namespace {

using detail::printFailure;

qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

// The pass's guards. A printed failure marks its step as failed: the step is tried again on
// the next openings, alone, until it succeeds; a swallowed one is a failure the pass expects
// (a column that is already there) and counts for nothing.
//
// A pass runs whole (`only` empty) or as a retry of the steps a former pass left failed, named
// by their printed message: then every other step is skipped, and so is what the pass does
// outside a printed step.
class Pass
{
public:
    explicit Pass(SqlConnection& connection, std::optional<QSet<QString>> only = std::nullopt)
        : c(connection), m_only(std::move(only))
    {}

    // Whether a top-level step under one of `keys` runs in this pass.
    bool due(std::initializer_list<QString> keys) const
    {
        if (!m_only || m_depth > 0)
            return true;
        for (const QString& key : keys) {
            if (m_only->contains(key))
                return true;
        }
        return false;
    }

    void printed(const QString& message, const std::function<void()>& block)
    {
        if (!due({message}))
            return;
        Nested nested(m_depth);
        try {
            block();
        } catch (const std::exception& e) {
            printFailure(message, e);
            if (!m_failures.contains(message))
                m_failures.append(message);
        }
    }

    void swallowed(const std::function<void()>& block)
    {
        if (!due({}))
            return;
        try {
            block();
        } catch (const std::exception&) {}
    }

    // Steps that guard themselves (each statement prints its own line) run in a whole pass
    // only.
    void unkeyed(const std::function<void()>& block)
    {
        if (due({}))
            block();
    }

    // Several printed steps that belong together run when any of them is due.
    void group(std::initializer_list<QString> keys, const std::function<void()>& block)
    {
        if (!due(keys))
            return;
        Nested nested(m_depth);
        block();
    }

    bool failed() const { return !m_failures.isEmpty(); }
    // A retry of the steps a former pass left failed.
    bool retrying() const { return m_only.has_value(); }
    const QStringList& failures() const { return m_failures; }

    // Column names of the table; none for a missing table.
    QSet<QString> columns(const QString& table)
    {
        QSet<QString> names;
        c.query(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(")"), {},
                [&](const SqlCursor& row) {
                    const int index = row.indexOf(QStringLiteral("name"));
                    names.insert(index < 0 || row.isNull(index) ? QString() : row.text(index));
                });
        return names;
    }

    bool tableExists(const QString& table)
    {
        return !c.select(
                     QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='")
                     + table + QStringLiteral("'"))
                    .isEmpty();
    }

    void createDeclared(const QString& table)
    {
        const TableSchema* schema = declaredTable(table);
        if (!schema)
            throw SqlError(QStringLiteral("the table %1 is not declared").arg(table));
        c.execute(schema->createTableSql());
    }

    struct Column
    {
        const char* name;
        const char* definition;
    };
    void addMissing(const QString& table, std::initializer_list<Column> list)
    {
        const QSet<QString> present = columns(table);
        for (const Column& column : list) {
            if (!present.contains(QLatin1String(column.name)))
                c.execute(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ")
                          + QLatin1String(column.name) + QLatin1Char(' ')
                          + QLatin1String(column.definition));
        }
    }

    SqlConnection& c;

private:
    struct Nested
    {
        explicit Nested(int& depth) : m_depth(depth) { ++m_depth; }
        ~Nested() { --m_depth; }
        int& m_depth;
    };

    std::optional<QSet<QString>> m_only;
    int m_depth = 0;
    QStringList m_failures;
};

struct DateColumns
{
    const char* table;
    std::initializer_list<const char*> columns;
};

const DateColumns kDateColumns[] = {
    {"users", {"created_at", "updated_at_sync", "last_login_at"}},
    {"products",
     {"created_at", "updated_at", "deleted_at", "last_sale_at", "last_restock_at",
      "updated_at_sync"}},
    {"categories", {"created_at", "deleted_at", "updated_at_sync"}},
    {"customers", {"created_at", "deleted_at", "last_purchase_at", "updated_at_sync"}},
    {"orders", {"created_at", "updated_at_sync", "deleted_at"}},
    {"purchases", {"created_at", "updated_at_sync", "deleted_at"}},
    {"expenses", {"created_at", "updated_at_sync", "deleted_at"}},
    {"wallet_entries", {"created_at", "updated_at_sync", "deleted_at"}},
    {"cash_closures", {"created_at", "opened_at", "closed_at", "deleted_at"}},
    {"warehouses", {"created_at", "deleted_at", "updated_at_sync"}},
    {"suppliers", {"created_at", "deleted_at", "updated_at_sync"}},
    {"product_batches", {"created_at", "expiration_date", "deleted_at"}},
    {"stock_ledger", {"created_at"}},
    {"inventory_counts", {"created_at", "updated_at_sync", "deleted_at"}},
    {"inventory_count_lines", {"created_at"}},
    {"printer_profiles", {"created_at", "updated_at_sync"}},
    {"business_settings", {"created_at", "updated_at_sync"}},
};

// One column's text dates to unix seconds. A deletion time that cannot be read keeps the
// row deleted (stamped now): turning it into NULL would bring a deleted sale or product
// back to life.
QString dateRepairSql(const QString& table, const QString& column)
{
    const QString q = QLatin1Char('"') + column + QLatin1Char('"');
    QString value =
        QStringLiteral("CASE WHEN substr(%1, 1, 2) = '20' "
                       "THEN CAST(strftime('%s', substr(replace(%1, 'T', ' '), 1, 19)) AS INTEGER) "
                       "WHEN CAST(%1 AS INTEGER) > 0 THEN CAST(%1 AS INTEGER) ELSE NULL END")
            .arg(q);
    if (column == QLatin1String("deleted_at"))
        value = QStringLiteral("COALESCE(") + value
                + QStringLiteral(", CAST(strftime('%s', 'now') AS INTEGER))");
    return QStringLiteral("UPDATE \"") + table + QStringLiteral("\" SET ") + q
           + QStringLiteral(" = ") + value + QStringLiteral(" WHERE typeof(") + q
           + QStringLiteral(") = 'text'");
}

// The human-resources tables. The upgrade gives them their sync_uuid (versions 62 to 67)
// before it creates them (version 48), so a file older than 48 reaches the current version
// without it; the pass adds it here, before the sync identity repairs look for it.
const char* const kHrTables[] = {
    "hr_employees",
    "hr_contracts",
    "hr_employee_documents",
    "hr_attendance",
    "hr_leaves",
    "hr_public_holidays",
    "hr_payrolls",
    "hr_payroll_lines",
    "hr_advances",
    "hr_bonuses",
    "hr_commissions",
    "hr_cnss_declarations",
    "hr_performance_reviews",
    "hr_timesheets",
    "hr_alerts",
};

void ensureHrSyncUuids(Pass& pass)
{
    UpgradeContext ctx(pass.c);
    for (const char* table : kHrTables) {
        const TableSchema* schema = declaredTable(QString::fromLatin1(table));
        if (!schema)
            continue;
        pass.printed(QStringLiteral("beforeOpen hr sync_uuid ensure failed: "), [&] {
            if (!pass.tableExists(QString::fromLatin1(table)))
                return;
            if (!pass.columns(QString::fromLatin1(table)).contains(QStringLiteral("sync_uuid")))
                ctx.addColumn(*schema, "sync_uuid");
            pass.c.execute(QStringLiteral("UPDATE ") + QLatin1String(table)
                           + QStringLiteral(" SET sync_uuid = ") + sqlUuidExpression()
                           + QStringLiteral(" WHERE sync_uuid IS NULL"));
        });
    }
}

// Every declared table, and every declared column of a table that exists. The upgrade
// steps run in an order where a later step may look for a table an earlier-numbered step
// creates only afterwards, and a step that failed leaves its table or column out; this
// makes the file whole whatever path it took. Each column under its own guard.
void ensureDeclaredSchema(Pass& pass)
{
    UpgradeContext ctx(pass.c);
    for (const TableSchema* table : declaredTables()) {
        pass.printed(QStringLiteral("beforeOpen declared-schema ensure failed: "), [&] {
            if (!pass.tableExists(table->name())) {
                ctx.createTable(*table);
                return;
            }
            const QSet<QString> present = pass.columns(QLatin1Char('"') + table->name()
                                                       + QLatin1Char('"'));
            for (const ColumnSchema& column : table->columns) {
                if (!present.contains(QLatin1String(column.sqlName)))
                    ctx.addColumnSafe(*table, column.sqlName);
            }
        });
    }
    // The standard indexes too: a table rebuilt by an older step (the sale lines) loses every
    // index it had, and nothing else makes them again.
    pass.unkeyed([&] { shared_indexes::createIndexesGuarded(pass.c); });
}

// Sync identities for the rows upgrade steps inserted without one (see the pass).
void identifyUpgradeRows(Pass& pass)
{
    SqlConnection& c = pass.c;
    const QString unset = QStringLiteral("(%1.sync_uuid IS NULL OR %1.sync_uuid = '')");
    auto identifiable = [&pass](const char* table) {
        return pass.tableExists(QLatin1String(table))
               && pass.columns(QLatin1String(table)).contains(QStringLiteral("sync_uuid"));
    };
    // Of the unidentified rows `x` that `which` groups with a row, the first takes `identity`
    // (an expression over the row), unless a row holds it already.
    auto naturalIdentity = [&](const char* table, const QString& which, const QString& identity) {
        c.execute(QStringLiteral("UPDATE %1 SET sync_uuid = %2 WHERE id = (SELECT MIN(x.id) FROM "
                                 "%1 x WHERE %3 AND %4) AND %2 IS NOT NULL "
                                 "AND NOT EXISTS (SELECT 1 FROM %1 o WHERE o.sync_uuid = %2)")
                      .arg(QLatin1String(table), identity, which, unset.arg(QStringLiteral("x"))));
    };
    auto freshIdentity = [&](const char* table) {
        c.execute(
            QStringLiteral("UPDATE %1 SET sync_uuid = %2 WHERE %3")
                .arg(QLatin1String(table), sqlUuidExpression(), unset.arg(QLatin1String(table))));
    };

    // Not "wh-main-default": that identity marks the placeholder a device makes while it
    // has no warehouse, which gives way to the real one.
    if (identifiable("warehouses")) {
        naturalIdentity("warehouses", QStringLiteral("x.code = 'MAIN'"),
                        QStringLiteral("'wh-v84-main-' || COALESCE(NULLIF(warehouses.tenant_id, "
                                       "''), 'default')"));
        freshIdentity("warehouses");
    }
    if (identifiable("product_batches")) {
        // One opening lot per product: identified by the product's own identity.
        if (pass.columns(QStringLiteral("products")).contains(QStringLiteral("sync_uuid")))
            naturalIdentity(
                "product_batches",
                QStringLiteral("x.batch_number = 'INITIAL' AND "
                               "x.product_id = product_batches.product_id"),
                QStringLiteral("'lot-initial-' || (SELECT NULLIF(p.sync_uuid, '') FROM products p "
                               "WHERE p.id = product_batches.product_id)"));
        freshIdentity("product_batches");
    }
    if (identifiable("branches")) {
        naturalIdentity("branches", QStringLiteral("x.name = 'Main'"),
                        QStringLiteral("'branch-main-' || COALESCE(NULLIF(branches.tenant_id, ''), "
                                       "'default')"));
        freshIdentity("branches");
    }
}

// " AND NOT EXISTS (...)" for every foreign key that points at users: the users no row of
// any table names.
QString unreferencedUsersCondition(SqlConnection& c)
{
    QString condition;
    for (const QVariantList& table :
         c.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                 "NOT LIKE 'sqlite_%'"))
             .rows) {
        const QString name = table.value(0).toString();
        const SqlRows keys = c.select(QStringLiteral("PRAGMA foreign_key_list(\"%1\")").arg(name));
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys.value(i, QStringLiteral("table"))
                    .toString()
                    .compare(QLatin1String("users"), Qt::CaseInsensitive)
                != 0)
                continue;
            const QString from = keys.value(i, QStringLiteral("from")).toString();
            QString to = keys.value(i, QStringLiteral("to")).toString();
            if (to.isEmpty())
                to = QStringLiteral("id");
            condition += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM \"%1\" r WHERE "
                                        "r.\"%2\" = users.\"%3\")")
                             .arg(name, from, to);
        }
    }
    return condition;
}

void applyPerOpenSettings(SqlConnection& c)
{
    auto attempt = [&c](const char* sql) {
        try {
            c.execute(QString::fromLatin1(sql));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    bool wal = false;
    try {
        wal = c.scalar(QStringLiteral("PRAGMA journal_mode = WAL"))
                  .toString()
                  .compare(QLatin1String("wal"), Qt::CaseInsensitive)
              == 0;
    } catch (const std::exception&) {}
    if (!wal)
        attempt("PRAGMA journal_mode = TRUNCATE");
    attempt("PRAGMA synchronous = NORMAL");
    attempt("PRAGMA temp_store = MEMORY");
    attempt("PRAGMA cache_size = -20000");
    attempt("PRAGMA foreign_keys = ON");
}

bool markerHolds(SqlConnection& c, int version)
{
    try {
        const QVariant config = c.scalar(
            QStringLiteral("SELECT config FROM app_settings WHERE app_id = '")
            + QLatin1String(kSchemaEnsuredMarker) + QStringLiteral("' LIMIT 1"));
        return config.isValid() && config.toString() == QString::number(version);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

namespace {

// The steps of the pass, whole or as a retry (see Pass). `storedVersion` is the version the
// file had before this opening's upgrade.
void runPassSteps(Pass& pass, const OpenTimeOptions& options, std::optional<int> storedVersion)
{
    SqlConnection& c = pass.c;
    const RecordAutoWrite record = options.recordAutoWrite
                                       ? options.recordAutoWrite
                                       : RecordAutoWrite([](const AutoWrite&) {});

    const auto stmtSafe = [&pass, &c](const QString& sql) {
        pass.unkeyed([&] { shared_indexes::stmtSafe(c, sql); });
    };

    // 1-3. Journal limits and a checkpoint.
    pass.swallowed([&] { c.execute(QStringLiteral("PRAGMA journal_size_limit = 16777216")); });
    pass.swallowed([&] { c.execute(QStringLiteral("PRAGMA wal_autocheckpoint = 500")); });
    pass.swallowed([&] { c.select(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")); });

    // Every declared table and column first, so that the steps below find what they repair.
    ensureDeclaredSchema(pass);

    // The refunded amounts of step 90, on a file that came from before it: on a file older
    // than 33 the step met no weighed-line columns and changed nothing; they exist now. Only
    // orders still without their amount are touched, so a second run changes nothing.
    {
        const QString key = QStringLiteral("beforeOpen refunded-amount repair failed: ");
        if (pass.retrying() || (storedVersion && *storedVersion < 90))
            pass.printed(key, [&] { c.execute(refundedAmountRepairSql()); });
    }

    // 4. Stock-ledger lot columns.
    pass.printed(QStringLiteral("beforeOpen: stock_ledger batch cols heal failed: "), [&] {
        const QSet<QString> present = pass.columns(QStringLiteral("stock_ledger"));
        if (!present.contains(QStringLiteral("batch_uuid")))
            c.execute(QStringLiteral("ALTER TABLE stock_ledger ADD COLUMN batch_uuid TEXT NULL"));
        if (!present.contains(QStringLiteral("batch_qty")))
            c.execute(QStringLiteral("ALTER TABLE stock_ledger ADD COLUMN batch_qty REAL NULL"));
        shared_indexes::createBatchLedgerIndex(c);
    });

    // 5. Main-warehouse invariant.
    pass.printed(QStringLiteral("beforeOpen: main-warehouse invariant failed: "), [&] {
        healSpuriousDefaultWarehouse(c, record);
        if (options.ensureMainWarehouseRule)
            options.ensureMainWarehouseRule(c);
    });

    // 6. Products' warehouse column.
    pass.printed(QStringLiteral("beforeOpen: products.warehouse_id heal failed: "), [&] {
        if (!pass.columns(QStringLiteral("products")).contains(QStringLiteral("warehouse_id")))
            c.execute(QStringLiteral("ALTER TABLE products ADD COLUMN warehouse_id INTEGER NULL"));
    });

    // 7. Duplicate lots: the lowest id of each sync UUID stays the lot. The copies are folded
    // into it, never deleted: deleting would take their movements with them (cascade) and
    // lose a quantity that may be the right one.
    pass.printed(QStringLiteral("beforeOpen: product_batches dedup heal failed: "),
                 [&] { mergeDuplicateLots(c, record); });

    // 8. Text dates to unix seconds; each column on its own.
    pass.printed(QStringLiteral("beforeOpen: date sanitization heal skipped: "), [&] {
        for (const DateColumns& entry : kDateColumns) {
            for (const char* column : entry.columns) {
                const QString sql = dateRepairSql(QString::fromLatin1(entry.table),
                                                  QString::fromLatin1(column));
                pass.swallowed([&] { c.execute(sql); });
            }
        }
    });

    // 9-13. Tables made by raw SQL; each step carries its own guard.
    pass.unkeyed([&] {
        ensureRefundTables(c);
        ensureCustomerPrices(c);
        ensureShipments(c);
        ensureDeliveryCallLogs(c);
        ensureMeshAndPrintTables(c);
    });

    // The HR tables' sync identity, which an upgrade from before version 48 never gave them.
    ensureHrSyncUuids(pass);

    // 14. Sync UUIDs.
    pass.printed(QStringLiteral("beforeOpen dedupe/unique-index failed: "),
                 [&] { dedupeAndIndexSyncUuids(c, record); });

    // Rows the upgrade itself inserted carry no identity: the main warehouse of the ledger's
    // start, the opening lots, the first branch. Two tills upgrading one shop must not each
    // push a copy of their own: where the row has a natural key its identity is made from it
    // (the same on every device), the rest get a fresh one.
    pass.printed(QStringLiteral("beforeOpen upgrade-rows identity failed: "),
                 [&] { identifyUpgradeRows(pass); });

    // 15. Tombstone queue and sync bookkeeping tables.
    pass.swallowed([&] { ensureTombstoneQueue(c, options.ensureAutoWritesTable); });

    // 16. Indexes. Each statement prints its own failure; none is retried alone.
    for (const char* sql : {
             "CREATE INDEX IF NOT EXISTS idx_products_barcode ON products(barcode)",
             // Made by the old step that created the extra barcodes, but never on a new file,
             // where every scan of an extra barcode would read the whole table.
             "CREATE INDEX IF NOT EXISTS idx_product_barcodes_barcode ON product_barcodes(barcode)",
             "CREATE INDEX IF NOT EXISTS idx_ledger_product ON stock_ledger(product_id)",
             "CREATE INDEX IF NOT EXISTS idx_warehouse_balances_product ON "
             "warehouse_balances(product_id)",
             "CREATE INDEX IF NOT EXISTS idx_stock_ledger_sync_uuid ON stock_ledger(sync_uuid)",
             "CREATE INDEX IF NOT EXISTS idx_orders_sync_uuid ON orders(sync_uuid)",
             "CREATE INDEX IF NOT EXISTS idx_order_items_sync_uuid ON order_items(sync_uuid)",
             "CREATE INDEX IF NOT EXISTS idx_product_barcodes_sync_uuid ON "
             "product_barcodes(sync_uuid)",
             "CREATE INDEX IF NOT EXISTS idx_products_pos_grid ON products(deleted_at, "
             "visible_in_pos, created_at DESC)",
             "CREATE INDEX IF NOT EXISTS idx_batches_sync_uuid ON product_batches(sync_uuid)",
         })
        stmtSafe(QString::fromLatin1(sql));

    // 17. Order-edit and wallet columns; an ALTER of a column that exists is expected to fail.
    for (const char* sql : {
             "CREATE INDEX IF NOT EXISTS idx_wallet_entries_created_at ON "
             "wallet_entries(created_at)",
             "ALTER TABLE stock_ledger ADD COLUMN edit_uuid TEXT",
             "ALTER TABLE stock_ledger ADD COLUMN order_item_uuid TEXT",
             "ALTER TABLE orders ADD COLUMN edit_seq INTEGER NOT NULL DEFAULT 0",
             "ALTER TABLE orders ADD COLUMN last_edit_uuid TEXT",
             "ALTER TABLE order_items ADD COLUMN edit_seq INTEGER NOT NULL DEFAULT 0",
             "ALTER TABLE order_items ADD COLUMN edit_uuid TEXT",
             "ALTER TABLE wallet_entries ADD COLUMN related_order_uuid TEXT",
         })
        stmtSafe(QString::fromLatin1(sql));
    pass.unkeyed([&] { shared_indexes::createWalletOrderUuidIndex(c); });
    stmtSafe(QStringLiteral("DROP INDEX IF EXISTS idx_wallet_entries_sync_uuid"));
    stmtSafe(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_wallet_entries_sync_uuid_u "
                            "ON wallet_entries(sync_uuid) WHERE sync_uuid IS NOT NULL"));

    // 18-20. Merges of customer and product duplicates.
    pass.printed(QStringLiteral("beforeOpen barcode-dedupe failed: "), [&] {
        if (options.dedupeProductsByBarcode)
            options.dedupeProductsByBarcode(c);
    });
    pass.printed(QStringLiteral("beforeOpen phone-dedupe failed: "), [&] {
        if (options.dedupeCustomersByPhone)
            options.dedupeCustomersByPhone(c);
    });
    pass.printed(QStringLiteral("beforeOpen anon-dedupe failed: "), [&] {
        if (options.dedupeAnonymousCustomers)
            options.dedupeAnonymousCustomers(c);
    });

    // 21. Stamping triggers.
    pass.printed(QStringLiteral("beforeOpen autostamp-trigger setup failed: "),
                 [&] { ensureSyncUuidAutostampTriggers(c); });

    // 22. The sync-state row.
    pass.printed(QStringLiteral("beforeOpen sync_state-ensure failed: "), [&] {
        if (c.select(QStringLiteral("SELECT id FROM sync_state WHERE id = 1")).isEmpty()) {
            const TableSchema* schema = declaredTable(QStringLiteral("sync_state"));
            if (!schema)
                throw SqlError(QStringLiteral("the table sync_state is not declared"));
            // The key is given: every reader looks for row 1, and SQLite would otherwise take
            // the next free number after a stray row under another id.
            table_ops::insert(c, *schema, {{schema->indexOf(QStringLiteral("id")), qint64(1)}},
                              [] { return QStringLiteral("SyncStateCompanion(id: 1)"); });
        }
    });

    // 23. Retired users, purged once they pile up past fifty. A retired user that a row
    // still names (an employee's account, say) stays: deleting it would fail on the key at
    // every opening, or, where the key cascades, take that row with it.
    {
        const QString countKey = QStringLiteral("beforeOpen tombstone count failed: ");
        const QString purgeKey = QStringLiteral("beforeOpen tombstone purge soft-fail: ");
        pass.group({countKey, purgeKey}, [&] {
            qint64 count = 0;
            bool counted = false;
            pass.printed(countKey, [&] {
                count = c.scalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE "
                                                "substr(username, 1, 10) = '__deleted_'"))
                            .toLongLong();
                counted = true;
            });
            if (!counted || count <= 50)
                return;
            pass.printed(purgeKey, [&] {
                const int purged = c.execute(
                    QStringLiteral("DELETE FROM users WHERE substr(username, 1, 10) = "
                                   "'__deleted_'")
                    + unreferencedUsersCondition(c));
                qDebug().noquote()
                    << QStringLiteral("beforeOpen: purged %1 tombstoned users").arg(purged);
            });
        });
    }

    // 24. Kitchen tickets' paid time.
    pass.swallowed([&] {
        const QSet<QString> present = pass.columns(QStringLiteral("kitchen_tickets"));
        if (!present.isEmpty() && !present.contains(QStringLiteral("paid_at")))
            c.execute(QStringLiteral("ALTER TABLE kitchen_tickets ADD COLUMN paid_at INTEGER"));
    });

    // 25. Business-settings and currency columns.
    pass.printed(QStringLiteral("beforeOpen column-ensure failed: "), [&] {
        pass.addMissing(QStringLiteral("business_settings"), {{"currency_code", "TEXT"},
                                                              {"currency_display_mode", "TEXT"},
                                                              {"riyal_ratio", "REAL"},
                                                              {"riyal_symbol_fr", "TEXT"},
                                                              {"riyal_symbol_ar", "TEXT"}});
        if (pass.tableExists(QStringLiteral("currencies")))
            pass.addMissing(QStringLiteral("currencies"), {{"symbol_ar", "TEXT"}});
    });

    // 26. Users' columns.
    pass.printed(QStringLiteral("beforeOpen users-ensure failed: "), [&] {
        pass.addMissing(QStringLiteral("users"),
                        {{"pin_hash", "TEXT"},
                         {"login_mode", "TEXT NOT NULL DEFAULT 'password'"},
                         {"display_name", "TEXT"},
                         {"avatar_preset", "TEXT NOT NULL DEFAULT 'cashier'"},
                         {"avatar_color", "TEXT NOT NULL DEFAULT 'blue'"},
                         {"sort_order", "INTEGER NOT NULL DEFAULT 0"},
                         {"last_login_at", "INTEGER"},
                         {"recovery_pin_hash", "TEXT"},
                         {"kitchen_station_id", "INTEGER"},
                         {"assigned_table_ids", "TEXT NOT NULL DEFAULT ''"}});
    });

    // 27. Printer profiles.
    pass.printed(QStringLiteral("beforeOpen printer_profiles-ensure failed: "), [&] {
        if (!pass.tableExists(QStringLiteral("printer_profiles")))
            pass.createDeclared(QStringLiteral("printer_profiles"));
    });

    // 28. Delivery tables, their text dates and the provider seeds.
    pass.printed(QStringLiteral("beforeOpen delivery-tables-ensure failed: "), [&] {
        QSet<QString> present;
        for (const QVariantList& row :
             c.select(QStringLiteral(
                          "SELECT name FROM sqlite_master WHERE type='table' AND name IN "
                          "('delivery_orders', 'delivery_drivers', 'delivery_provider_configs')"))
                 .rows)
            present.insert(row.value(0).toString());
        for (const char* table :
             {"delivery_orders", "delivery_drivers", "delivery_provider_configs"}) {
            if (!present.contains(QLatin1String(table)))
                pass.createDeclared(QString::fromLatin1(table));
        }
        const qint64 now = nowSeconds();
        pass.swallowed([&] {
            c.execute(QStringLiteral("UPDATE delivery_provider_configs SET created_at = ? WHERE "
                                     "typeof(created_at) = 'text'"),
                      {now});
            c.execute(QStringLiteral("UPDATE delivery_provider_configs SET updated_at = ? WHERE "
                                     "typeof(updated_at) = 'text'"),
                      {now});
            c.execute(QStringLiteral("UPDATE delivery_provider_configs SET last_polled_at = NULL "
                                     "WHERE typeof(last_polled_at) = 'text'"));
        });
        for (const SeedDeliveryProvider& provider : seedDeliveryProviders()) {
            c.execute(
                QStringLiteral("INSERT OR IGNORE INTO delivery_provider_configs (code, "
                               "display_name, is_enabled, "
                               "poll_interval_sec, tenant_id, created_at, updated_at) VALUES (?, "
                               "?, 0, 60, 'default', ?, ?)"),
                {QString::fromLatin1(provider.code), QString::fromLatin1(provider.name), now, now});
        }
    });

    // 29-34. Columns of later versions.
    pass.printed(QStringLiteral("beforeOpen v71 delivery-coupon-ensure failed: "), [&] {
        pass.addMissing(QStringLiteral("delivery_orders"),
                        {{"discount", "REAL NOT NULL DEFAULT 0"}, {"coupon_code", "TEXT"}});
    });
    pass.printed(QStringLiteral("beforeOpen v72 categories.image_url ensure failed: "), [&] {
        pass.addMissing(QStringLiteral("categories"), {{"image_url", "TEXT"}});
    });
    pass.printed(QStringLiteral("beforeOpen v27-columns-ensure failed: "), [&] {
        pass.addMissing(QStringLiteral("order_items"), {{"is_manual", "INTEGER NOT NULL DEFAULT 0"},
                                                        {"sold", "INTEGER NOT NULL DEFAULT 1"}});
        if (pass.tableExists(QStringLiteral("warranties")))
            pass.addMissing(QStringLiteral("warranties"), {{"product_name", "TEXT"}});
    });
    pass.printed(QStringLiteral("beforeOpen v30-products-ensure failed: "), [&] {
        pass.addMissing(QStringLiteral("products"),
                        {{"visible_in_pos", "INTEGER NOT NULL DEFAULT 1"}});
    });
    pass.printed(QStringLiteral("beforeOpen v37-categories-ensure failed: "), [&] {
        pass.addMissing(QStringLiteral("categories"), {{"image_bytes", "BLOB"}});
    });
    pass.printed(QStringLiteral("beforeOpen v38-products-ensure failed: "), [&] {
        pass.addMissing(QStringLiteral("products"),
                        {{"image_bytes", "BLOB"},
                         {"prep_time_minutes", "INTEGER"},
                         {"show_in_kitchen", "INTEGER NOT NULL DEFAULT 1"},
                         {"print_to_kitchen", "INTEGER NOT NULL DEFAULT 1"},
                         {"kitchen_sort_order", "INTEGER NOT NULL DEFAULT 0"},
                         {"is_spicy", "INTEGER NOT NULL DEFAULT 0"},
                         {"is_vegan", "INTEGER NOT NULL DEFAULT 0"},
                         {"is_halal", "INTEGER NOT NULL DEFAULT 1"}});
    });

    // 35-37. Tables made by their fallback statements.
    pass.unkeyed([&] {
        ensureRestaurantCatalogueTables(c);
        ensurePurchaseRequestTables(c);
        ensurePurchaseRequestEvents(c);
    });

    // 38. Restaurant and module tables.
    pass.printed(QStringLiteral("beforeOpen v35-kitchen-ensure failed: "), [&] {
        const QStringList wanted = {
            QStringLiteral("app_settings"),      QStringLiteral("floors"),
            QStringLiteral("restaurant_tables"), QStringLiteral("kitchen_stations"),
            QStringLiteral("kitchen_tickets"),   QStringLiteral("kitchen_ticket_items"),
            QStringLiteral("product_modifiers"), QStringLiteral("product86s"),
            QStringLiteral("quick_notes")};
        QSet<QString> present;
        for (const QVariantList& row :
             c.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name "
                                     "IN ('app_settings', 'floors', "
                                     "'restaurant_tables',  'kitchen_stations', 'kitchen_tickets', "
                                     "'kitchen_ticket_items',  "
                                     "'product_modifiers', 'product86s', 'quick_notes')"))
                 .rows)
            present.insert(row.value(0).toString());
        for (const QString& table : wanted) {
            if (!present.contains(table))
                pass.createDeclared(table);
        }
    });

    // 39. Kitchen ticket line price.
    pass.printed(QStringLiteral("beforeOpen kitchen_ticket_items.unit_price ensure failed: "), [&] {
        if (pass.tableExists(QStringLiteral("kitchen_ticket_items")))
            pass.addMissing(QStringLiteral("kitchen_ticket_items"),
                            {{"unit_price", "REAL NOT NULL DEFAULT 0"}});
    });

    // 40. Quick notes seed, only into an empty table.
    pass.printed(QStringLiteral("beforeOpen quick_notes seed-ensure failed: "), [&] {
        if (!pass.tableExists(QStringLiteral("quick_notes")))
            return;
        if (c.scalar(QStringLiteral("SELECT COUNT(*) AS c FROM quick_notes")).toLongLong() != 0)
            return;
        int order = 0;
        for (const SeedQuickNote& note : seedQuickNotes()) {
            c.execute(QStringLiteral("INSERT INTO quick_notes (text_ar, text_fr, text_en, "
                                     "category, display_order, is_active) "
                                     "VALUES (?, ?, ?, ?, ?, 1)"),
                      {QString::fromUtf8(note.ar), QString::fromUtf8(note.fr),
                       QString::fromUtf8(note.en), QString::fromUtf8(note.category), order++});
        }
    });
}

// The steps a pass left failed, kept for the next openings at the same version.
const QString kRetryRow = QStringLiteral("__schema_heal_retry");

QSet<QString> pendingRetries(SqlConnection& c, int version)
{
    try {
        const QStringList lines = c.scalar(QStringLiteral("SELECT config FROM app_settings "
                                                          "WHERE app_id = ? LIMIT 1"),
                                           {kRetryRow})
                                      .toString()
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.isEmpty() || lines.first() != QString::number(version))
            return {};
        return QSet<QString>(lines.begin() + 1, lines.end());
    } catch (const std::exception&) {
        return {};
    }
}

void recordRetries(Pass& pass, int version)
{
    try {
        if (!pass.failed()) {
            pass.c.execute(QStringLiteral("DELETE FROM app_settings WHERE app_id = ?"),
                           {kRetryRow});
            return;
        }
        pass.c.execute(
            QStringLiteral(
                "INSERT OR REPLACE INTO app_settings (app_id, enabled, config, updated_at) "
                "VALUES (?, 1, ?, CAST(strftime('%s', 'now') AS INTEGER))"),
            {kRetryRow, QString::number(version) + QLatin1Char('\n')
                            + pass.failures().join(QLatin1Char('\n'))});
    } catch (const std::exception&) {
        // Without its app-settings table the file keeps no list: the steps wait for the
        // next whole pass.
    }
}

} // namespace

bool runEnsureAndHealPass(SqlConnection& connection, int currentVersion,
                          const OpenTimeOptions& options, std::optional<int> storedVersion)
{
    Pass pass(connection);
    runPassSteps(pass, options, storedVersion);
    // 41. The marker, even when steps failed: those are tried again alone at the next
    // openings (a lasting failure must not make every start run the whole pass again).
    pass.swallowed([&] {
        connection.execute(
            QStringLiteral(
                "INSERT OR REPLACE INTO app_settings (app_id, enabled, config, updated_at) "
                "VALUES ('__schema_ensured_v', 1, ?, CAST(strftime('%s', 'now') AS INTEGER))"),
            {QString::number(currentVersion)});
    });
    recordRetries(pass, currentVersion);
    return !pass.failed();
}

bool retryFailedPassSteps(SqlConnection& connection, int currentVersion,
                          const OpenTimeOptions& options)
{
    const QSet<QString> pending = pendingRetries(connection, currentVersion);
    if (pending.isEmpty())
        return true;
    Pass pass(connection, pending);
    runPassSteps(pass, options, currentVersion);
    recordRetries(pass, currentVersion);
    return !pass.failed();
}

void runOpenTimeSequence(SqlConnection& connection, std::optional<int> storedVersion,
                         int currentVersion, const OpenTimeOptions& options)
{
    // Before anything else: a newer app's file must stay exactly as it was.
    if (storedVersion && *storedVersion > currentVersion)
        throw SchemaDowngradeRefused(*storedVersion, currentVersion);

    applyPerOpenSettings(connection);
    shared_indexes::createLookupIndexes(connection);
    try {
        createLoginThrottleTries(connection);
    } catch (const std::exception&) {
        // The throttle makes it again before every use and fails the login if it cannot.
    }

    if (storedVersion && *storedVersion == currentVersion
        && markerHolds(connection, currentVersion)) {
        retryFailedPassSteps(connection, currentVersion, options);
        return;
    }

    runEnsureAndHealPass(connection, currentVersion, options, storedVersion);
}

} // namespace varnek::open_time
