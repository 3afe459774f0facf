#include "core/database/migrations/upgrade_runner.h"

#include <QDateTime>

#include "core/database/seed_data.h"
#include "core/database/table_registry.h"

namespace varnek {
namespace {

const TableSchema& declared(const char* name)
{
    const TableSchema* table = declaredTable(QLatin1String(name));
    if (!table)
        throw SqlError(QStringLiteral("no declared table %1").arg(QLatin1String(name)));
    return *table;
}

QString quotedIdentifier(QString name)
{
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QVariant nowSeconds() { return QVariant(qint64(QDateTime::currentSecsSinceEpoch())); }

// Adds each (column, statement) whose column is not in `present`, in order.
void addMissing(UpgradeContext& ctx, const QSet<QString>& present,
                std::initializer_list<std::pair<const char*, const char*>> columns)
{
    for (const auto& [column, sql] : columns) {
        if (!present.contains(QLatin1String(column)))
            ctx.run(QLatin1String(sql));
    }
}

void createWhenMissing(UpgradeContext& ctx, const char* table)
{
    if (!ctx.tableExists(QLatin1String(table)))
        ctx.createTable(declared(table));
}

// Makes order_items.product_id nullable, keeping every line and every value. The whole
// rebuild sits in a savepoint: a failure anywhere (the step's guard goes on after it)
// puts the old table back as it was and leaves no order_items_new behind. The step runs
// with foreign keys off (set by the runner, as the pragma is ignored inside a transaction).
void rebuildOrderItems(UpgradeContext& ctx)
{
    const TableSchema& current = declared("order_items");
    SqlConnection& db = ctx.connection();
    const SqlRows oldInfo = db.select(QStringLiteral("PRAGMA table_info(order_items)"));

    ctx.run(QStringLiteral("SAVEPOINT order_items_rebuild"));
    try {
        TableSchema fresh = current;
        fresh.sqlName = "order_items_new";
        QString create = fresh.createTableSql();
        create.replace(QStringLiteral("CREATE TABLE IF NOT EXISTS "),
                       QStringLiteral("CREATE TABLE "));
        ctx.run(create);

        QStringList copied;
        for (const ColumnSchema& column : current.columns)
            copied.append(QLatin1String(column.sqlName));
        QSet<QString> present;
        for (std::size_t i = 0; i < oldInfo.size(); ++i)
            present.insert(oldInfo.value(i, QStringLiteral("name")).toString());
        // Columns the old table has beyond today's definition (a newer file opened by this
        // version, a column added by hand) are carried over too, with their declared type.
        // Their defaults are not: SQLite refuses a non-constant one on an added column, and
        // the values themselves are what must survive.
        for (std::size_t i = 0; i < oldInfo.size(); ++i) {
            const QString name = oldInfo.value(i, QStringLiteral("name")).toString();
            if (name.isEmpty() || current.indexOf(name) >= 0)
                continue;
            ctx.run(QStringLiteral("ALTER TABLE order_items_new ADD COLUMN %1 %2")
                        .arg(quotedIdentifier(name),
                             oldInfo.value(i, QStringLiteral("type")).toString()));
            copied.append(name);
        }
        QStringList kept;
        for (const QString& name : copied) {
            if (present.contains(name))
                kept.append(quotedIdentifier(name));
        }
        const QString list = kept.join(QStringLiteral(", "));
        ctx.run(
            QStringLiteral("INSERT INTO order_items_new (%1) SELECT %1 FROM order_items").arg(list));
        ctx.run(QStringLiteral("DROP TABLE order_items"));
        ctx.run(QStringLiteral("ALTER TABLE order_items_new RENAME TO order_items"));
        ctx.run(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_order_items_product_id ON order_items(product_id)"));
        ctx.run(QStringLiteral("RELEASE order_items_rebuild"));
    } catch (...) {
        try {
            ctx.run(QStringLiteral("ROLLBACK TO order_items_rebuild"));
            ctx.run(QStringLiteral("RELEASE order_items_rebuild"));
        } catch (const std::exception&) {
            // The rebuild's own error is the one the guard prints.
        }
        throw;
    }
}

// Every product that has stock but no lot gets an opening lot holding that stock, so the
// lots of a product add up to its stock figure. The quantity is copied as stored (a
// weighed product's 2.5 stays 2.5). Columns an old products table lacks take the lot's
// own defaults rather than failing the whole insert.
void openingLots(UpgradeContext& ctx)
{
    const QSet<QString> cols = ctx.existingColumns(QStringLiteral("products"));
    auto pick = [&cols](const char* column, const QString& expression, const QString& fallback) {
        return cols.contains(QLatin1String(column)) ? expression : fallback;
    };
    const QString now = QStringLiteral("CAST(strftime('%s','now') AS INTEGER)");
    const QString sql =
        QStringLiteral(
            "INSERT INTO product_batches (product_id, batch_number, quantity, initial_quantity, "
            "expiration_date, cost_price, received_at, tenant_id) "
            "SELECT p.id, 'INITIAL', p.stock, p.stock, %1, %2, %3, %4 FROM products p "
            "WHERE %5 p.stock > 0 "
            "AND NOT EXISTS (SELECT 1 FROM product_batches b WHERE b.product_id = p.id)")
            .arg(pick("expiration_date", QStringLiteral("p.expiration_date"),
                      QStringLiteral("NULL")),
                 pick("cost_price", QStringLiteral("COALESCE(p.cost_price, 0)"),
                      QStringLiteral("0")),
                 pick("created_at", QStringLiteral("COALESCE(p.created_at, %1)").arg(now), now),
                 pick("tenant_id", QStringLiteral("COALESCE(p.tenant_id, 'default')"),
                      QStringLiteral("'default'")),
                 pick("deleted_at", QStringLiteral("p.deleted_at IS NULL AND"), QString()));
    ctx.run(sql);
}

void step32(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v32 migration soft-failed: "), [&] {
        addMissing(ctx, ctx.existingColumns(QStringLiteral("business_settings")),
                   {{"warranty_terms_ar",
                     "ALTER TABLE business_settings ADD COLUMN warranty_terms_ar TEXT"},
                    {"warranty_terms_fr",
                     "ALTER TABLE business_settings ADD COLUMN warranty_terms_fr TEXT"},
                    {"warranty_terms_en",
                     "ALTER TABLE business_settings ADD COLUMN warranty_terms_en TEXT"}});
    });
}

void step33(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v33 migration soft-failed: "), [&] {
        // This is the first step of the range to touch the sale lines.
        ctx.finishInterruptedOrderItemsRebuild();
        addMissing(ctx, ctx.existingColumns(QStringLiteral("products")),
                   {{"sell_by_weight",
                     "ALTER TABLE products ADD COLUMN sell_by_weight INTEGER NOT NULL DEFAULT 0"},
                    {"unit", "ALTER TABLE products ADD COLUMN unit TEXT"}});
        addMissing(ctx, ctx.existingColumns(QStringLiteral("order_items")),
                   {{"weight_kg", "ALTER TABLE order_items ADD COLUMN weight_kg REAL"},
                    {"unit_code", "ALTER TABLE order_items ADD COLUMN unit_code TEXT"}});
        ctx.run(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS scale_settings ("
            "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
            "enabled INTEGER NOT NULL DEFAULT 0, "
            "port TEXT NOT NULL DEFAULT '', "
            "baud_rate INTEGER NOT NULL DEFAULT 9600, "
            "protocol TEXT NOT NULL DEFAULT 'generic_ascii', "
            "data_bits INTEGER NOT NULL DEFAULT 8, "
            "stop_bits INTEGER NOT NULL DEFAULT 1, "
            "parity TEXT NOT NULL DEFAULT 'none', "
            "updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER)))"));
    });
}

void step34(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v34 migration soft-failed: "), [&] {
        ctx.run(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS product_batches ("
            "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
            "product_id INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE, "
            "batch_number TEXT, "
            "quantity INTEGER NOT NULL, "
            "initial_quantity INTEGER NOT NULL, "
            "expiration_date INTEGER, "
            "cost_price REAL NOT NULL DEFAULT 0, "
            "received_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER)), "
            "supplier_id INTEGER REFERENCES suppliers(id), "
            "notes TEXT, "
            "sync_uuid TEXT, "
            "tenant_id TEXT NOT NULL DEFAULT 'default', "
            "created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER)), "
            "updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER)), "
            "deleted_at INTEGER)"));
        ctx.run(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_batches_product ON "
                               "product_batches(product_id, deleted_at)"));
        ctx.run(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_batches_expiration ON product_batches(expiration_date) "
            "WHERE deleted_at IS NULL"));
        ctx.run(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS batch_movements ("
            "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
            "batch_id INTEGER NOT NULL REFERENCES product_batches(id) ON DELETE CASCADE, "
            "type TEXT NOT NULL, "
            "quantity INTEGER NOT NULL, "
            "quantity_before INTEGER NOT NULL, "
            "quantity_after INTEGER NOT NULL, "
            "related_order_id INTEGER, "
            "notes TEXT, "
            "created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER)), "
            "tenant_id TEXT NOT NULL DEFAULT 'default')"));
        ctx.run(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_batch_movements_batch ON "
                               "batch_movements(batch_id, created_at)"));
        addMissing(ctx, ctx.existingColumns(QStringLiteral("order_items")),
                   {{"batch_id", "ALTER TABLE order_items ADD COLUMN batch_id INTEGER"}});
        openingLots(ctx);
    });
}

void step47(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v47 add products.original_image_bytes failed: "), [&] {
        addMissing(ctx, ctx.existingColumns(QStringLiteral("products")),
                   {{"original_image_bytes",
                     "ALTER TABLE products ADD COLUMN original_image_bytes BLOB NULL;"}});
    });
}

void step46(UpgradeContext& ctx)
{
    for (const char* table : {"marketing_campaigns", "marketing_campaign_attributions"}) {
        ctx.guarded(QStringLiteral("v46 %1 failed: ").arg(QLatin1String(table)), [&] {
            const QVariant found = ctx.connection().scalar(
                QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='%1'")
                    .arg(QLatin1String(table)));
            if (!found.isValid())
                ctx.createTable(declared(table));
        });
    }
}

void step45(UpgradeContext& ctx)
{
    const QString prefix = QStringLiteral("v45 add ");
    ctx.addTextColumnIfMissing(QStringLiteral("customers"), QStringLiteral("email"), prefix);
    ctx.addTextColumnIfMissing(QStringLiteral("users"), QStringLiteral("email"), prefix);
}

void step44(UpgradeContext& ctx)
{
    const QString prefix = QStringLiteral("v44 add ");
    ctx.addTextColumnIfMissing(QStringLiteral("categories"), QStringLiteral("image_hash"), prefix);
    ctx.addTextColumnIfMissing(QStringLiteral("products"), QStringLiteral("image_hash"), prefix);
    ctx.addTextColumnIfMissing(QStringLiteral("customers"), QStringLiteral("id_card_image_hash"),
                               prefix);
    ctx.addTextColumnIfMissing(QStringLiteral("business_settings"), QStringLiteral("logo_hash"),
                               prefix);
}

void usersColumnStep(UpgradeContext& ctx, const char* message, const char* column, const char* sql)
{
    ctx.guarded(QLatin1String(message), [&] {
        addMissing(ctx, ctx.existingColumns(QStringLiteral("users")), {{column, sql}});
    });
}

void step40(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v40 create purchase_request_events failed: "), [&] {
        const QVariant found = ctx.connection().scalar(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name = "
                           "'purchase_request_events'"));
        if (!found.isValid())
            ctx.createTable(declared("purchase_request_events"));
    });
}

// Steps 39 and 38 create each table under its own guard and go on with the next one.
void createEachUnderItsGuard(UpgradeContext& ctx, const QString& prefix,
                             std::initializer_list<const char*> tables)
{
    for (const char* table : tables) {
        const QString name = QLatin1String(table);
        ctx.guarded(prefix + name + QStringLiteral(" failed: "), [&] {
            const QVariant found = ctx.connection().scalar(
                QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name = '%1'")
                    .arg(name));
            if (!found.isValid())
                ctx.createTable(declared(table));
        });
    }
}

void step38(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v38 products columns soft-failed: "), [&] {
        addMissing(
            ctx, ctx.existingColumns(QStringLiteral("products")),
            {{"image_bytes", "ALTER TABLE products ADD COLUMN image_bytes BLOB"},
             {"prep_time_minutes", "ALTER TABLE products ADD COLUMN prep_time_minutes INTEGER"},
             {"show_in_kitchen",
              "ALTER TABLE products ADD COLUMN show_in_kitchen INTEGER NOT NULL DEFAULT 1"},
             {"print_to_kitchen",
              "ALTER TABLE products ADD COLUMN print_to_kitchen INTEGER NOT NULL DEFAULT 1"},
             {"kitchen_sort_order",
              "ALTER TABLE products ADD COLUMN kitchen_sort_order INTEGER NOT NULL DEFAULT 0"},
             {"is_spicy", "ALTER TABLE products ADD COLUMN is_spicy INTEGER NOT NULL DEFAULT 0"},
             {"is_vegan", "ALTER TABLE products ADD COLUMN is_vegan INTEGER NOT NULL DEFAULT 0"},
             {"is_halal", "ALTER TABLE products ADD COLUMN is_halal INTEGER NOT NULL DEFAULT 1"}});
    });
    createEachUnderItsGuard(
        ctx, QStringLiteral("v38 create table "),
        {"ingredients", "recipe_items", "addons", "product_addons", "product_variants"});
}

void step37(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v37 migration soft-failed: "), [&] {
        addMissing(ctx, ctx.existingColumns(QStringLiteral("categories")),
                   {{"image_bytes", "ALTER TABLE categories ADD COLUMN image_bytes BLOB"}});
    });
}

void step36(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v36 migration soft-failed: "), [&] {
        const QVariant found = ctx.connection().scalar(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='table' AND name = 'floor_decorations'"));
        if (!found.isValid())
            ctx.createTable(declared("floor_decorations"));
        ctx.run(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_floor_decorations_floor ON floor_decorations(floor_id) "
            "WHERE deleted_at IS NULL"));
    });
}

void step35(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v35 migration soft-failed: "), [&] {
        for (const char* table :
             {"app_settings", "floors", "restaurant_tables", "kitchen_stations", "kitchen_tickets",
              "kitchen_ticket_items", "product_modifiers", "product86s", "quick_notes"})
            createWhenMissing(ctx, table);
        for (const char* sql :
             {"CREATE INDEX IF NOT EXISTS idx_kitchen_tickets_station_status ON "
              "kitchen_tickets(station_id, status)",
              "CREATE INDEX IF NOT EXISTS idx_kitchen_tickets_order ON kitchen_tickets(order_id)",
              "CREATE INDEX IF NOT EXISTS idx_kitchen_ticket_items_ticket ON "
              "kitchen_ticket_items(ticket_id)",
              "CREATE INDEX IF NOT EXISTS idx_product_modifiers_product ON "
              "product_modifiers(product_id)",
              "CREATE INDEX IF NOT EXISTS idx_product86s_active ON product86s(product_id) WHERE "
              "cleared_at IS NULL",
              "CREATE INDEX IF NOT EXISTS idx_restaurant_tables_floor ON "
              "restaurant_tables(floor_id) WHERE deleted_at IS NULL"})
            ctx.run(QLatin1String(sql));
        const QVariant count = ctx.connection().scalar(
            QStringLiteral("SELECT COUNT(*) AS c FROM quick_notes"));
        if (count.isValid() && count.toLongLong() != 0)
            return;
        int position = 0;
        for (const SeedQuickNote& note : seedQuickNotes()) {
            ctx.run(QStringLiteral("INSERT INTO quick_notes (text_ar, text_fr, text_en, category, "
                                   "display_order, is_active) "
                                   "VALUES (?, ?, ?, ?, ?, 1)"),
                    {QString::fromUtf8(note.ar), QString::fromUtf8(note.fr),
                     QString::fromUtf8(note.en), QString::fromUtf8(note.category), position++});
        }
    });
}

void step31(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v31 migration soft-failed: "), [&] {
        ctx.finishInterruptedOrderItemsRebuild();
        if (!ctx.productIdIsNullable())
            rebuildOrderItems(ctx);
    });
}

void step30(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v30 migration soft-failed: "), [&] {
        addMissing(ctx, ctx.existingColumns(QStringLiteral("products")),
                   {{"visible_in_pos",
                     "ALTER TABLE products ADD COLUMN visible_in_pos INTEGER NOT NULL DEFAULT 1"}});
    });
}

void step29(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v29 migration soft-failed: "), [&] {
        addMissing(ctx, ctx.existingColumns(QStringLiteral("business_settings")),
                   {{"invoice_language",
                     "ALTER TABLE business_settings ADD COLUMN invoice_language TEXT"}});
    });
}

void step28(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v28 migration soft-failed: "), [&] {
        addMissing(ctx, ctx.existingColumns(QStringLiteral("warranties")),
                   {{"product_price", "ALTER TABLE warranties ADD COLUMN product_price REAL"},
                    {"customer_phone_snapshot",
                     "ALTER TABLE warranties ADD COLUMN customer_phone_snapshot TEXT"},
                    {"customer_name_snapshot",
                     "ALTER TABLE warranties ADD COLUMN customer_name_snapshot TEXT"}});
        ctx.run(
            QStringLiteral("UPDATE business_settings SET name = '' WHERE name = 'Mon Commerce'"));
    });
}

void step27(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v27 migration soft-failed: "), [&] {
        ctx.finishInterruptedOrderItemsRebuild();
        addMissing(
            ctx, ctx.existingColumns(QStringLiteral("order_items")),
            {{"is_manual",
              "ALTER TABLE order_items ADD COLUMN is_manual INTEGER NOT NULL DEFAULT 0"},
             {"sold", "ALTER TABLE order_items ADD COLUMN sold INTEGER NOT NULL DEFAULT 1"}});
        if (!ctx.productIdIsNullable())
            rebuildOrderItems(ctx);
        addMissing(ctx, ctx.existingColumns(QStringLiteral("warranties")),
                   {{"product_name", "ALTER TABLE warranties ADD COLUMN product_name TEXT"}});
    });
}

void step26(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v26 migration soft-failed: "), [&] {
        createWhenMissing(ctx, "branches");
        addMissing(ctx, ctx.existingColumns(QStringLiteral("orders")),
                   {{"branch_id", "ALTER TABLE orders ADD COLUMN branch_id INTEGER"}});
        const QVariant live = ctx.connection().scalar(
            QStringLiteral("SELECT COUNT(*) AS c FROM branches WHERE deleted_at IS NULL"));
        if (live.isValid() && live.toLongLong() != 0)
            return;
        ctx.run(QStringLiteral(
                    "INSERT INTO branches (name, sort_order, created_at) VALUES ('Main', 0, ?)"),
                {nowSeconds()});
        const QVariant id = ctx.connection().scalar(
            QStringLiteral("SELECT id FROM branches WHERE name = 'Main' ORDER BY id LIMIT 1"));
        ctx.run(QStringLiteral("UPDATE orders SET branch_id = ? WHERE branch_id IS NULL"),
                {id.isValid() && !id.isNull() ? id : QVariant(qint64(1))});
    });
}

} // namespace

std::vector<UpgradeStep> upgradeSteps26To47()
{
    return {
        {32, step32},
        {33, step33},
        {34, step34},
        {47, step47},
        {46, step46},
        {45, step45},
        {44, step44},
        {43,
         [](UpgradeContext& ctx) {
             usersColumnStep(ctx, "v43 add password_salt failed: ", "password_salt",
                             "ALTER TABLE users ADD COLUMN password_salt TEXT NULL;");
         }},
        {42,
         [](UpgradeContext& ctx) {
             usersColumnStep(
                 ctx, "v42 add assigned_table_ids failed: ", "assigned_table_ids",
                 "ALTER TABLE users ADD COLUMN assigned_table_ids TEXT NOT NULL DEFAULT '';");
         }},
        {41,
         [](UpgradeContext& ctx) {
             usersColumnStep(ctx, "v41 add kitchen_station_id failed: ", "kitchen_station_id",
                             "ALTER TABLE users ADD COLUMN kitchen_station_id INTEGER NULL "
                             "REFERENCES kitchen_stations(id);");
         }},
        {40, step40},
        {39,
         [](UpgradeContext& ctx) {
             createEachUnderItsGuard(ctx, QStringLiteral("v39 create "),
                                     {"purchase_requests", "purchase_request_items"});
         }},
        {38, step38},
        {37, step37},
        {36, step36},
        {35, step35},
        // The sale-line rebuild drops a table that others refer to.
        {31, step31, true},
        {30, step30},
        {29, step29},
        {28, step28},
        {27, step27, true},
        {26, step26},
    };
}

} // namespace varnek
