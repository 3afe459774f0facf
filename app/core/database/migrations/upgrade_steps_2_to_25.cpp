#include "core/database/migrations/upgrade_runner.h"

#include "core/database/seed_data.h"
#include "core/database/shared_indexes.h"
#include "core/database/table_ops.h"
#include "core/database/table_registry.h"
#include "platform/clock.h"

namespace varnek {
namespace {

// The steps of the oldest files: sales, stock, purchasing, cash, delivery, warranties and
// settings tables, the sync bookkeeping columns of the early business tables, the settings
// rows and seeds those files never had.

const TableSchema& declared(const char* sqlName)
{
    const TableSchema* schema = declaredTable(QString::fromLatin1(sqlName));
    if (!schema)
        throw SqlError(QStringLiteral("the table %1 is not declared").arg(QLatin1String(sqlName)));
    return *schema;
}

void createDeclared(UpgradeContext& ctx, const char* table) { ctx.createTable(declared(table)); }

// Adds a declared column unless the probe taken for this step already found it.
void addWhenMissing(UpgradeContext& ctx, const QSet<QString>& present, const char* table,
                    const char* column)
{
    if (!present.contains(QLatin1String(column)))
        ctx.addColumn(declared(table), column);
}

// Adds declared columns to one table, from one probe of its columns.
void addDeclaredColumns(UpgradeContext& ctx, const char* table,
                        std::initializer_list<const char*> columns)
{
    const QSet<QString> present = ctx.existingColumns(QString::fromLatin1(table));
    for (const char* column : columns)
        addWhenMissing(ctx, present, table, column);
}

QSet<QString> pragmaColumns(UpgradeContext& ctx, const QString& pragma)
{
    QSet<QString> names;
    for (const QVariantList& row : ctx.connection().select(pragma).rows)
        names.insert(row.value(1).toString());
    return names;
}

// The single settings row with every column at its default, as a new file gets it; only
// when the table holds no row 1, so a repeated step never adds a second one. The key is
// given: SQLite ignores the declared default of an integer key and would take the next
// free number when a stray row sits under another id, where every reader looks for row 1.
void ensureDefaultRow(UpgradeContext& ctx, const char* table)
{
    const TableSchema& schema = declared(table);
    if (ctx.connection()
            .scalar(QStringLiteral("SELECT id FROM %1 WHERE id = 1").arg(schema.name()))
            .isValid())
        return;
    table_ops::insert(ctx.connection(), schema, {{schema.indexOf(QStringLiteral("id")), qint64(1)}},
                      [&schema]() -> QString {
                          return QString::fromLatin1(schema.companionName) + QStringLiteral("()");
                      });
}

void runAll(UpgradeContext& ctx, std::initializer_list<const char*> statements)
{
    for (const char* sql : statements)
        ctx.run(QString::fromUtf8(sql));
}

// The early business tables that sync; each gets the four bookkeeping columns.
constexpr const char* kSyncedEarlyTables[] = {"categories",      "products",       "customers",
                                              "orders",          "order_items",    "expenses",
                                              "stock_movements", "wallet_entries", "suppliers"};
constexpr const char* kSyncColumns[] = {"sync_uuid", "tenant_id", "updated_at_sync", "deleted_at"};

// The business settings columns of bills and receipts, in the order they were added.
constexpr const char* kBillColumns[] = {
    "bill_title_fr",
    "bill_title_ar",
    "slogan",
    "slogan_ar",
    "address_ar",
    "invoice_footer_ar",
    "paper_size",
    "standard_template",
    "thermal_template",
    "thermal_paper_width",
    "thermal_paper_length",
    "thermal_font_size",
    "default_thermal_printer",
    "thermal_print_mode",
    "bill_language",
    "show_reference",
    "show_item_discount_column",
    "show_logo",
    "show_discount",
    "show_paid_amount",
    "show_remaining_amount",
    "show_client_info",
    "show_employee_name",
};
static_assert(std::size(kBillColumns) == 23);

void step2(UpgradeContext& ctx)
{
    createDeclared(ctx, "stock_movements");
    createDeclared(ctx, "wallet_entries");
    // Probed, so a repeat of an upgrade that failed later finds the columns and goes on.
    addDeclaredColumns(ctx, "orders", {"refunded_amount"});
    addDeclaredColumns(ctx, "order_items", {"refunded_quantity"});
}

void step3(UpgradeContext& ctx)
{
    createDeclared(ctx, "business_settings");
    ensureDefaultRow(ctx, "business_settings");
}

void step4(UpgradeContext& ctx) { addDeclaredColumns(ctx, "categories", {"parent_id"}); }

void step5(UpgradeContext& ctx)
{
    createDeclared(ctx, "suppliers");
    addDeclaredColumns(ctx, "products", {"supplier_id"});
    addDeclaredColumns(ctx, "users", {"active"});
}

void step6(UpgradeContext& ctx)
{
    for (const char* table : kSyncedEarlyTables) {
        for (const char* column : kSyncColumns)
            ctx.addIfMissing(declared(table), column);
    }
    if (!ctx.tableExists(QStringLiteral("sync_queue")))
        createDeclared(ctx, "sync_queue");
    if (!ctx.tableExists(QStringLiteral("sync_state")))
        createDeclared(ctx, "sync_state");
    ensureDefaultRow(ctx, "sync_state");
}

void step7(UpgradeContext& ctx)
{
    createDeclared(ctx, "merchant_thresholds");
    ensureDefaultRow(ctx, "merchant_thresholds");
}

void step8(UpgradeContext& ctx) { createDeclared(ctx, "employee_task_completions"); }

void step9(UpgradeContext& ctx) { addDeclaredColumns(ctx, "business_settings", {"device_name"}); }

void step10(UpgradeContext& ctx)
{
    addDeclaredColumns(ctx, "customers", {"loyalty_wallet", "loyalty_card_barcode"});
    addDeclaredColumns(ctx, "orders", {"loyalty_discount", "cashback_used", "cashback_earned"});
    createDeclared(ctx, "loyalty_settings");
    ensureDefaultRow(ctx, "loyalty_settings");
}

void step11(UpgradeContext& ctx)
{
    // Several of these tables and columns come only with later steps: those statements
    // print and are skipped, the rest are made now.
    shared_indexes::createIndexesGuarded(ctx.connection());
}

void step12(UpgradeContext& ctx)
{
    addDeclaredColumns(ctx, "suppliers", {"balance"});
    createDeclared(ctx, "purchases");
    createDeclared(ctx, "purchase_items");
    runAll(
        ctx,
        {"CREATE INDEX IF NOT EXISTS idx_purchases_supplier_id ON purchases(supplier_id)",
         "CREATE INDEX IF NOT EXISTS idx_purchases_created_at ON purchases(created_at)",
         "CREATE INDEX IF NOT EXISTS idx_purchase_items_purchase_id ON purchase_items(purchase_id)",
         "CREATE INDEX IF NOT EXISTS idx_purchase_items_product_id ON purchase_items(product_id)"});
}

void step13(UpgradeContext& ctx)
{
    const QSet<QString> present = ctx.existingColumns(QStringLiteral("business_settings"));
    for (const char* column : kBillColumns)
        addWhenMissing(ctx, present, "business_settings", column);
}

void step14(UpgradeContext& ctx)
{
    createDeclared(ctx, "inventory_counts");
    createDeclared(ctx, "inventory_count_lines");
    runAll(ctx, {"CREATE INDEX IF NOT EXISTS idx_inventory_count_lines_count_id ON "
                 "inventory_count_lines(count_id)",
                 "CREATE INDEX IF NOT EXISTS idx_inventory_count_lines_product_id ON "
                 "inventory_count_lines(product_id)",
                 "CREATE INDEX IF NOT EXISTS idx_inventory_counts_created_at ON "
                 "inventory_counts(created_at)"});
}

void step15(UpgradeContext& ctx)
{
    const QSet<QString> present = pragmaColumns(
        ctx, QStringLiteral("PRAGMA table_info(business_settings)"));
    addWhenMissing(ctx, present, "business_settings", "business_type");
}

void step16(UpgradeContext& ctx)
{
    createDeclared(ctx, "cash_closures");
    runAll(ctx,
           {"CREATE INDEX IF NOT EXISTS idx_cash_closures_created_at ON cash_closures(created_at)",
            "CREATE INDEX IF NOT EXISTS idx_cash_closures_status ON cash_closures(status)"});
}

void step17(UpgradeContext& ctx)
{
    createDeclared(ctx, "recurring_expenses");
    runAll(
        ctx,
        {"CREATE INDEX IF NOT EXISTS idx_recurring_expenses_active ON recurring_expenses(active)",
         "CREATE INDEX IF NOT EXISTS idx_recurring_expenses_category ON "
         "recurring_expenses(category)",
         "CREATE INDEX IF NOT EXISTS idx_recurring_expenses_last_generated ON "
         "recurring_expenses(last_generated)"});
}

void step18(UpgradeContext& ctx)
{
    if (ctx.tableExists(QStringLiteral("currencies"))) {
        const QSet<QString> present = pragmaColumns(
            ctx, QStringLiteral("PRAGMA table_info(currencies)"));
        addWhenMissing(ctx, present, "currencies", "symbol_ar");
    } else {
        createDeclared(ctx, "currencies");
    }

    const QSet<QString> settings = pragmaColumns(
        ctx, QStringLiteral("PRAGMA table_info(business_settings)"));
    for (const char* column : {"currency_code", "currency_display_mode", "riyal_ratio",
                               "riyal_symbol_fr", "riyal_symbol_ar"})
        addWhenMissing(ctx, settings, "business_settings", column);

    // The free-text currency labels the owner typed ("Dhs", "درهم") stay where they are: the
    // currency catalogue took over their role, but dropping them would lose the owner's text.

    insertSeedCurrencies(ctx.connection());
}

void step19(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v19 migration soft-failed: "), [&] {
        const QSet<QString> present = pragmaColumns(ctx,
                                                    QStringLiteral("PRAGMA table_info(users)"));
        const std::pair<const char*, const char*> additions[] = {
            {"pin_hash", "ALTER TABLE users ADD COLUMN pin_hash TEXT"},
            {"login_mode",
             "ALTER TABLE users ADD COLUMN login_mode TEXT NOT NULL DEFAULT 'password'"},
            {"display_name", "ALTER TABLE users ADD COLUMN display_name TEXT"},
            {"avatar_preset",
             "ALTER TABLE users ADD COLUMN avatar_preset TEXT NOT NULL DEFAULT 'cashier'"},
            {"avatar_color",
             "ALTER TABLE users ADD COLUMN avatar_color TEXT NOT NULL DEFAULT 'blue'"},
            {"sort_order", "ALTER TABLE users ADD COLUMN sort_order INTEGER NOT NULL DEFAULT 0"},
        };
        for (const auto& [column, sql] : additions) {
            if (!present.contains(QLatin1String(column)))
                ctx.run(QString::fromUtf8(sql));
        }
        ctx.run(QStringLiteral(
            "UPDATE users SET avatar_preset = 'admin', avatar_color = 'blue', sort_order = 0 "
            "WHERE username = 'admin' AND (avatar_preset IS NULL OR avatar_preset = 'cashier')"));
    });
}

void step20(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v20 migration soft-failed: "), [&] {
        const QSet<QString> present = ctx.existingColumns(QStringLiteral("users"));
        if (!present.contains(QStringLiteral("last_login_at")))
            ctx.run(QStringLiteral("ALTER TABLE users ADD COLUMN last_login_at INTEGER"));
        if (!present.contains(QStringLiteral("recovery_pin_hash")))
            ctx.run(QStringLiteral("ALTER TABLE users ADD COLUMN recovery_pin_hash TEXT"));
    });
}

void step21(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v21 migration soft-failed: "), [&] {
        createDeclared(ctx, "printer_profiles");

        const SqlRows settings = ctx.connection().select(QStringLiteral(
            "SELECT default_thermal_printer, thermal_paper_width FROM business_settings LIMIT 1"));
        if (settings.isEmpty())
            return;
        const QString printer = settings.rows[0].value(0).toString();
        if (printer.isEmpty())
            return;
        const QVariant storedWidth = settings.rows[0].value(1);
        const double width = storedWidth.isValid() ? storedWidth.toDouble() : 80.0;

        // A repeat of this step (an upgrade that failed further on runs again from the same
        // version) must not leave the shop with two default, auto-printing receipt printers.
        if (ctx.connection()
                .scalar(QStringLiteral(
                    "SELECT 1 FROM printer_profiles WHERE id LIKE 'legacy-%' LIMIT 1"))
                .isValid())
            return;

        const QDateTime now = Clock::current().now();
        const qint64 seconds = now.toSecsSinceEpoch();
        ctx.run(QStringLiteral("INSERT INTO printer_profiles (id, name, type, connection, "
                               "device_id, device_name, template, "
                               "is_default, auto_print, sort_order, created_at, updated_at) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1, 0, ?, ?)"),
                {QStringLiteral("legacy-") + QString::number(now.toMSecsSinceEpoch()),
                 QStringLiteral("Imprimante existante"),
                 QStringLiteral("thermal_") + QString::number(qint64(width)), QStringLiteral("usb"),
                 printer, printer, QStringLiteral("simple"), seconds, seconds});
    });
}

void step22(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v22 migration soft-failed: "), [&] {
        createDeclared(ctx, "delivery_orders");
        createDeclared(ctx, "delivery_drivers");
        createDeclared(ctx, "delivery_provider_configs");
        const qint64 startedAt = Clock::current().nowSeconds();
        for (const SeedDeliveryProvider& provider : seedDeliveryProviders()) {
            ctx.run(QStringLiteral("INSERT OR IGNORE INTO delivery_provider_configs (code, "
                                   "display_name, is_enabled, "
                                   "poll_interval_sec, tenant_id, created_at, updated_at) "
                                   "VALUES (?, ?, 0, 60, 'default', ?, ?)"),
                    {QString::fromUtf8(provider.code), QString::fromUtf8(provider.name), startedAt,
                     startedAt});
        }
        runAll(ctx,
               {"CREATE INDEX IF NOT EXISTS idx_delivery_orders_status ON delivery_orders(status)",
                "CREATE INDEX IF NOT EXISTS idx_delivery_orders_status_created ON "
                "delivery_orders(status, created_at)",
                "CREATE INDEX IF NOT EXISTS idx_delivery_orders_created_at ON "
                "delivery_orders(created_at)",
                "CREATE INDEX IF NOT EXISTS idx_delivery_orders_city ON delivery_orders(city)",
                "CREATE INDEX IF NOT EXISTS idx_delivery_orders_area ON delivery_orders(area)",
                "CREATE INDEX IF NOT EXISTS idx_delivery_orders_driver_id ON "
                "delivery_orders(driver_id)",
                "CREATE INDEX IF NOT EXISTS idx_delivery_orders_external ON "
                "delivery_orders(provider_code, external_order_id)",
                "CREATE INDEX IF NOT EXISTS idx_delivery_orders_deleted_at ON "
                "delivery_orders(deleted_at)",
                "CREATE INDEX IF NOT EXISTS idx_delivery_drivers_active ON "
                "delivery_drivers(is_active, sort_order)"});
    });
}

void step23(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v23 migration soft-failed: "), [&] {
        createDeclared(ctx, "product_barcodes");
        runAll(
            ctx,
            {"CREATE INDEX IF NOT EXISTS idx_product_barcodes_barcode ON product_barcodes(barcode)",
             "CREATE INDEX IF NOT EXISTS idx_product_barcodes_product_id ON "
             "product_barcodes(product_id)",
             "CREATE INDEX IF NOT EXISTS idx_product_barcodes_deleted_at ON "
             "product_barcodes(deleted_at)"});
    });
}

// Every earlier sale line carries the shop's VAT rate of the moment of the upgrade.
void backfillTaxRate(UpgradeContext& ctx)
{
    const SqlRows settings = ctx.connection().select(
        QStringLiteral("SELECT tva_enabled, tva_rate FROM business_settings LIMIT 1"));
    if (settings.isEmpty())
        return;
    const QVariant enabledValue = settings.rows[0].value(0);
    const bool enabled = enabledValue.toString() == QLatin1String("1")
                         || enabledValue.toString() == QLatin1String("true");
    const QVariant rateValue = settings.rows[0].value(1);
    const double rate = rateValue.isValid() ? rateValue.toDouble() : 0.0;
    if (enabled && rate > 0)
        ctx.run(QStringLiteral("UPDATE order_items SET tax_rate = ? WHERE tax_rate = 0"), {rate});
}

void step24(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v24 migration soft-failed: "), [&] {
        for (const char* table : {"warranties", "warranty_claims", "document_sequences"}) {
            if (!ctx.tableExists(QString::fromLatin1(table)))
                createDeclared(ctx, table);
        }

        const QSet<QString> orders = ctx.existingColumns(QStringLiteral("orders"));
        if (!orders.contains(QStringLiteral("document_type")))
            ctx.run(QStringLiteral(
                "ALTER TABLE orders ADD COLUMN document_type TEXT NOT NULL DEFAULT 'invoice'"));
        if (!orders.contains(QStringLiteral("converted_from_order_id")))
            ctx.run(QStringLiteral("ALTER TABLE orders ADD COLUMN converted_from_order_id INTEGER "
                                   "REFERENCES orders(id)"));
        if (!orders.contains(QStringLiteral("converted_at")))
            ctx.run(QStringLiteral("ALTER TABLE orders ADD COLUMN converted_at INTEGER"));

        if (!ctx.existingColumns(QStringLiteral("order_items"))
                 .contains(QStringLiteral("tax_rate"))) {
            ctx.run(QStringLiteral(
                "ALTER TABLE order_items ADD COLUMN tax_rate REAL NOT NULL DEFAULT 0"));
            ctx.guarded(QStringLiteral("v24 tax_rate backfill soft-failed: "),
                        [&] { backfillTaxRate(ctx); });
        }

        if (!ctx.existingColumns(QStringLiteral("business_settings"))
                 .contains(QStringLiteral("country_code")))
            ctx.run(QStringLiteral("ALTER TABLE business_settings ADD COLUMN country_code TEXT NOT "
                                   "NULL DEFAULT 'MA'"));

        runAll(
            ctx,
            {"CREATE INDEX IF NOT EXISTS idx_warranties_customer ON warranties(customer_id)",
             "CREATE INDEX IF NOT EXISTS idx_warranties_serial ON warranties(serial_number)",
             "CREATE INDEX IF NOT EXISTS idx_warranties_status_end ON warranties(status, end_date)",
             "CREATE INDEX IF NOT EXISTS idx_warranties_order ON warranties(order_id)",
             "CREATE INDEX IF NOT EXISTS idx_warranties_deleted_at ON warranties(deleted_at)",
             "CREATE INDEX IF NOT EXISTS idx_warranty_claims_warranty ON "
             "warranty_claims(warranty_id)",
             "CREATE INDEX IF NOT EXISTS idx_warranty_claims_status ON warranty_claims(status)",
             "CREATE INDEX IF NOT EXISTS idx_orders_document_type ON orders(document_type)",
             "CREATE INDEX IF NOT EXISTS idx_orders_converted_from ON "
             "orders(converted_from_order_id)"});
    });
}

void step25(UpgradeContext& ctx)
{
    ctx.guarded(QStringLiteral("v25 migration soft-failed: "), [&] {
        if (!ctx.existingColumns(QStringLiteral("orders")).contains(QStringLiteral("valid_until")))
            ctx.run(QStringLiteral("ALTER TABLE orders ADD COLUMN valid_until INTEGER"));
    });
}

} // namespace

std::vector<UpgradeStep> upgradeSteps2To25()
{
    return {
        {2, &step2},   {3, &step3},   {4, &step4},   {5, &step5},   {6, &step6},   {7, &step7},
        {8, &step8},   {9, &step9},   {10, &step10}, {11, &step11}, {12, &step12}, {13, &step13},
        {14, &step14}, {15, &step15}, {16, &step16}, {17, &step17}, {18, &step18}, {19, &step19},
        {20, &step20}, {21, &step21}, {22, &step22}, {23, &step23}, {24, &step24}, {25, &step25},
    };
}

} // namespace varnek
