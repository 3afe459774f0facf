#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include "core/database/migrations/upgrade_runner.h"
#include "core/database/schema_creation.h"
#include "platform/clock.h"
#include "support/old_store_fixtures.h"
#include "support/scratch_database.h"

namespace varnek {
namespace {

QStringList g_printed;

void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_printed.append(message);
}

// Keeps the debug lines of the upgrade so a test can see what a guard printed.
class PrintedLines
{
public:
    PrintedLines() : m_previous(qInstallMessageHandler(&capture)) { g_printed.clear(); }
    ~PrintedLines() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return g_printed; }
    int startingWith(const QString& prefix) const
    {
        return int(std::count_if(g_printed.begin(), g_printed.end(),
                                 [&](const QString& l) { return l.startsWith(prefix); }));
    }

private:
    QtMessageHandler m_previous;
};

std::vector<UpgradeStep> stepsUpTo(int last)
{
    std::vector<UpgradeStep> kept;
    for (UpgradeStep& step : upgradeSteps2To25()) {
        if (step.version <= last)
            kept.push_back(std::move(step));
    }
    return kept;
}

class UpgradeSteps2To25Test : public ::testing::Test
{
protected:
    UpgradeSteps2To25Test()
        : clock(QDateTime(QDate(2024, 3, 1), QTime(10, 0), QTimeZone::utc())), scoped(clock)
    {
        sql().executeScript(QString::fromUtf8(testing::storeShapesAtVersion1()));
    }

    SqlConnection& sql() { return scratch.connection(); }

    // A file that earlier builds brought to `version`: the first shapes and the steps up to it.
    void bringTo(int version) { runUpgrade(sql(), 1, stepsUpTo(version)); }

    QVariant scalar(const QString& query) { return sql().scalar(query); }
    int count(const QString& query) { return scalar(query).toInt(); }
    bool hasTable(const QString& name)
    {
        return scalar(QStringLiteral(
                          "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '%1'")
                          .arg(name))
            .isValid();
    }
    bool hasIndex(const QString& name)
    {
        return scalar(QStringLiteral(
                          "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = '%1'")
                          .arg(name))
            .isValid();
    }
    QSet<QString> columns(const QString& table)
    {
        QSet<QString> names;
        for (const QVariantList& row :
             sql().select(QStringLiteral("PRAGMA table_info(%1)").arg(table)).rows)
            names.insert(row.at(1).toString());
        return names;
    }

    // Every table's definition and rows and every index, as text: two files that give the
    // same text hold the same thing.
    QString dump()
    {
        QStringList out;
        const SqlRows objects = sql().select(
            QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE "
                           "'sqlite_%' ORDER BY type, name"));
        for (const QVariantList& object : objects.rows) {
            out.append(object.at(0).toString() + QLatin1Char(' ') + object.at(1).toString()
                       + QLatin1Char(':') + object.at(2).toString());
            if (object.at(0).toString() != QLatin1String("table"))
                continue;
            for (const QVariantList& row :
                 sql()
                     .select(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid")
                                 .arg(object.at(1).toString()))
                     .rows) {
                QStringList values;
                for (const QVariant& value : row)
                    values.append(value.isValid() ? value.toString() : QStringLiteral("NULL"));
                out.append(QStringLiteral("  ") + values.join(QLatin1Char('|')));
            }
        }
        return out.join(QLatin1Char('\n'));
    }

    FixedClock clock;
    ScopedClock scoped;
    testing::ScratchDatabase scratch;
};

TEST_F(UpgradeSteps2To25Test, VersionOneFileGetsEveryTableColumnAndSeedAndKeepsItsRows)
{
    runUpgrade(sql(), 1, upgradeSteps2To25());

    for (const char* table : {"stock_movements",
                              "wallet_entries",
                              "business_settings",
                              "suppliers",
                              "sync_queue",
                              "sync_state",
                              "merchant_thresholds",
                              "employee_task_completions",
                              "loyalty_settings",
                              "purchases",
                              "purchase_items",
                              "inventory_counts",
                              "inventory_count_lines",
                              "cash_closures",
                              "recurring_expenses",
                              "currencies",
                              "printer_profiles",
                              "delivery_orders",
                              "delivery_drivers",
                              "delivery_provider_configs",
                              "product_barcodes",
                              "warranties",
                              "warranty_claims",
                              "document_sequences"})
        EXPECT_TRUE(hasTable(QLatin1String(table))) << table;

    for (const char* table : {"categories", "products", "customers", "orders", "order_items",
                              "expenses", "stock_movements", "wallet_entries", "suppliers"}) {
        const QSet<QString> present = columns(QLatin1String(table));
        for (const char* column : {"sync_uuid", "tenant_id", "updated_at_sync", "deleted_at"})
            EXPECT_TRUE(present.contains(QLatin1String(column))) << table << "." << column;
    }
    const std::pair<const char*, QStringList> added[] = {
        {"orders",
         {"refunded_amount", "loyalty_discount", "cashback_used", "cashback_earned",
          "document_type", "converted_from_order_id", "converted_at", "valid_until"}},
        {"order_items", {"refunded_quantity", "tax_rate"}},
        {"categories", {"parent_id"}},
        {"products", {"supplier_id"}},
        {"customers", {"loyalty_wallet", "loyalty_card_barcode"}},
        {"users",
         {"active", "pin_hash", "login_mode", "display_name", "avatar_preset", "avatar_color",
          "sort_order", "last_login_at", "recovery_pin_hash"}},
        {"business_settings",
         {"device_name", "bill_title_fr", "show_employee_name", "business_type", "currency_code",
          "riyal_symbol_ar", "country_code"}},
    };
    for (const auto& [table, names] : added) {
        const QSet<QString> present = columns(QLatin1String(table));
        for (const QString& name : names)
            EXPECT_TRUE(present.contains(name)) << table << "." << name.toStdString();
    }

    // The old rows, with the values they had and the defaults of what was added.
    const SqlRows products = sql().select(
        QStringLiteral("SELECT id, name, barcode, price, cost, stock, category_id, "
                       "tenant_id, sync_uuid, supplier_id FROM products ORDER BY id"));
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products.rows[0],
              (QVariantList{qint64(1), QStringLiteral("Eau 1.5L"), QStringLiteral("6111000000011"),
                            6.5, 4.0, qint64(48), qint64(1), QStringLiteral("default"), QVariant(),
                            QVariant()}));
    EXPECT_EQ(products.rows[1].at(4), QVariant(8.25));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM categories WHERE tenant_id = 'default'")),
              2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT balance FROM customers WHERE id = 1")), QVariant(35.5));
    EXPECT_EQ(scalar(QStringLiteral("SELECT loyalty_wallet FROM customers WHERE id = 1")),
              QVariant(0.0));
    const SqlRows orders = sql().select(
        QStringLiteral("SELECT id, total, status, created_at, refunded_amount, document_type, "
                       "tenant_id FROM orders ORDER BY id"));
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders.rows[1],
              (QVariantList{qint64(2), 6.5, QStringLiteral("refunded"), qint64(1600002000), 0.0,
                            QStringLiteral("invoice"), QStringLiteral("default")}));
    EXPECT_EQ(count(QStringLiteral("SELECT SUM(quantity) FROM order_items")), 4);
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM order_items WHERE refunded_quantity = 0 AND tax_rate = 0")),
              3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT amount FROM expenses WHERE label = 'Loyer'")),
              QVariant(3000.0));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM users WHERE active = 1")), 2);

    for (const char* table :
         {"business_settings", "sync_state", "merchant_thresholds", "loyalty_settings"})
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id = 1").arg(QLatin1String(table))),
            1)
            << table;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM currencies")), 20);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM delivery_provider_configs")), 6);

    for (const char* index :
         {"idx_orders_created_at", "idx_purchases_supplier_id", "idx_inventory_counts_created_at",
          "idx_cash_closures_status", "idx_recurring_expenses_last_generated",
          "idx_delivery_drivers_active", "idx_product_barcodes_deleted_at",
          "idx_warranty_claims_status", "idx_orders_converted_from"})
        EXPECT_TRUE(hasIndex(QLatin1String(index))) << index;
    EXPECT_TRUE(sql().select(QStringLiteral("PRAGMA foreign_key_check")).isEmpty());
}

// Every single row and every seed matches what a new file gets, so an upgraded shop and a
// new one start from the same settings.
TEST_F(UpgradeSteps2To25Test, SeedsAndSingleRowsMatchANewFile)
{
    runUpgrade(sql(), 1, upgradeSteps2To25());
    testing::ScratchDatabase fresh;
    createStoreSchema(fresh.connection());
    for (const char* query : {"SELECT * FROM business_settings", "SELECT * FROM sync_state",
                              "SELECT * FROM merchant_thresholds", "SELECT * FROM loyalty_settings",
                              "SELECT code, name_en, name_ar, symbol, symbol_ar, decimal_digits, "
                              "position, tenant_id FROM currencies ORDER BY rowid"}) {
        const SqlRows upgraded = sql().select(QString::fromLatin1(query));
        const SqlRows created = fresh.connection().select(QString::fromLatin1(query));
        // Columns may stand in another order on an upgraded file: compare by name.
        ASSERT_EQ(upgraded.size(), created.size()) << query;
        for (std::size_t r = 0; r < created.size(); ++r) {
            for (const QString& column : created.columns)
                EXPECT_EQ(upgraded.value(r, column), created.value(r, column))
                    << query << " " << column.toStdString();
        }
    }
}

// An upgrade that ends on an error further on runs again from the same stored version at
// the next opening: the steps that already committed must let it through unchanged, and
// must not give the shop a second receipt printer that prints every sale on its own.
TEST_F(UpgradeSteps2To25Test, RunningTheStepsAgainAfterALaterFailureChangesNothing)
{
    std::vector<UpgradeStep> failing = upgradeSteps2To25();
    failing.push_back({32, [](UpgradeContext& ctx) {
                           ctx.run(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
                       }});

    EXPECT_THROW(runUpgrade(sql(), 1, failing), SqlError);
    const QString once = dump();
    clock.advanceMs(5000);
    EXPECT_NO_THROW(runUpgrade(sql(), 1, upgradeSteps2To25()));
    EXPECT_EQ(dump(), once);

    // A file from before printer profiles, with its receipt printer set.
    sql().execute(QStringLiteral("UPDATE business_settings SET default_thermal_printer = 'XP-58', "
                                 "thermal_paper_width = 58.0"));
    EXPECT_THROW(runUpgrade(sql(), 20, failing), SqlError);
    const QString withPrinter = dump();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM printer_profiles WHERE auto_print = 1")),
              1);
    clock.advanceMs(60000);
    EXPECT_NO_THROW(runUpgrade(sql(), 20, upgradeSteps2To25()));
    EXPECT_NO_THROW(runUpgrade(sql(), 1, upgradeSteps2To25()));
    EXPECT_EQ(dump(), withPrinter);
}

TEST_F(UpgradeSteps2To25Test, IndexesOnTablesThatComeLaterAreSkippedAndTheUpgradeGoesOn)
{
    bringTo(10);
    PrintedLines printed;
    runUpgrade(sql(), 10, upgradeSteps2To25());

    // Delivery and warranty tables, document columns and image hashes do not exist yet.
    EXPECT_EQ(printed.startingWith(QStringLiteral("migration stmtSafe skipped: ")), 9 + 7 + 2 + 2);
    EXPECT_TRUE(hasIndex(QStringLiteral("idx_orders_customer_date")));
    EXPECT_TRUE(hasIndex(QStringLiteral("idx_wallet_payment_method")));
    EXPECT_TRUE(hasIndex(QStringLiteral("idx_stock_movements_created_at")));
    // The later steps make the skipped ones themselves.
    EXPECT_TRUE(hasIndex(QStringLiteral("idx_delivery_orders_external")));
    EXPECT_TRUE(hasIndex(QStringLiteral("idx_warranties_status_end")));
    EXPECT_FALSE(hasIndex(QStringLiteral("idx_products_image_hash")));
    EXPECT_TRUE(columns(QStringLiteral("orders")).contains(QStringLiteral("valid_until")));
}

TEST_F(UpgradeSteps2To25Test, SyncStateGetsItsRowOneOnlyWhenItHasNone)
{
    struct Case
    {
        const char* name;
        const char* existing; // SQL run on the version 5 file before step 6
        int rowsAfter;
    };
    const Case cases[] = {
        {"no table", "", 1},
        {"row one kept",
         "CREATE TABLE sync_state (id INTEGER NOT NULL DEFAULT 1 PRIMARY KEY, enabled INTEGER NOT "
         "NULL DEFAULT 0, "
         "tenant_id TEXT NOT NULL DEFAULT 'default'); INSERT INTO sync_state (id, enabled, "
         "tenant_id) "
         "VALUES (1, 1, 'shop-7')",
         1},
        {"other id gets a row one",
         "CREATE TABLE sync_state (id INTEGER NOT NULL DEFAULT 1 PRIMARY KEY, enabled INTEGER NOT "
         "NULL DEFAULT 0, "
         "tenant_id TEXT NOT NULL DEFAULT 'default'); INSERT INTO sync_state (id, enabled, "
         "tenant_id) VALUES (7, 1, 'shop-7')",
         2},
    };
    for (const Case& c : cases) {
        testing::ScratchDatabase file;
        file.connection().executeScript(QString::fromUtf8(testing::storeShapesAtVersion1()));
        runUpgrade(file.connection(), 1, stepsUpTo(5));
        if (*c.existing)
            file.connection().executeScript(QString::fromUtf8(c.existing));
        runUpgrade(file.connection(), 5, upgradeSteps2To25());
        EXPECT_EQ(
            file.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM sync_state")).toInt(),
            c.rowsAfter)
            << c.name;
        EXPECT_EQ(file.connection()
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM sync_state WHERE id = 1"))
                      .toInt(),
                  1)
            << c.name;
        if (*c.existing) {
            EXPECT_EQ(file.connection()
                          .scalar(QStringLiteral(
                              "SELECT COUNT(*) FROM sync_state WHERE tenant_id = 'shop-7'"))
                          .toInt(),
                      1)
                << c.name;
        }
    }
}

TEST_F(UpgradeSteps2To25Test, CurrencySeedAddsOnlyMissingCodesAndKeepsTheOldLabels)
{
    bringTo(17);
    sql().executeScript(
        QStringLiteral("CREATE TABLE currencies (code TEXT NOT NULL PRIMARY KEY, name_en TEXT NOT "
                       "NULL, name_ar TEXT NOT NULL, "
                       "symbol TEXT NOT NULL, decimal_digits INTEGER NOT NULL DEFAULT 2, position "
                       "TEXT NOT NULL DEFAULT 'after', "
                       "tenant_id TEXT NOT NULL DEFAULT 'default'); "
                       "INSERT INTO currencies (code, name_en, name_ar, symbol) VALUES ('MAD', "
                       "'Dirham', 'درهم', 'Dhs'); "
                       "INSERT INTO currencies (code, name_en, name_ar, symbol) VALUES ('XOF', "
                       "'CFA Franc', 'فرنك', 'CFA'); "
                       "ALTER TABLE business_settings ADD COLUMN custom_currency_label_en TEXT; "
                       "ALTER TABLE business_settings ADD COLUMN custom_currency_label_ar TEXT; "
                       "UPDATE business_settings SET custom_currency_label_en = 'Dhs', "
                       "custom_currency_label_ar = 'درهم'"));
    PrintedLines printed;
    runUpgrade(sql(), 17, upgradeSteps2To25());

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM currencies")), 21);
    const SqlRows mad = sql().select(
        QStringLiteral("SELECT name_en, symbol, symbol_ar FROM currencies WHERE code = 'MAD'"));
    EXPECT_EQ(mad.rows.at(0),
              (QVariantList{QStringLiteral("Dirham"), QStringLiteral("Dhs"), QVariant()}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT symbol_ar FROM currencies WHERE code = 'TND'")),
              QVariant(QStringLiteral("د.ت")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT name_en FROM currencies WHERE code = 'XOF'")),
              QVariant(QStringLiteral("CFA Franc")));
    const QSet<QString> settings = columns(QStringLiteral("business_settings"));
    // What the owner typed stays.
    EXPECT_EQ(scalar(QStringLiteral("SELECT custom_currency_label_en || '|' || "
                                    "custom_currency_label_ar FROM business_settings")),
              QVariant(QStringLiteral("Dhs|درهم")));
    EXPECT_TRUE(settings.contains(QStringLiteral("riyal_ratio")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM business_settings")), 1);
    EXPECT_EQ(printed.lines(), QStringList());
}

TEST_F(UpgradeSteps2To25Test, OnlyTheAdminUserStillOnTheCashierAvatarBecomesAdmin)
{
    struct Case
    {
        const char* name;
        const char* before; // SQL run on the version 19 file (users already have the avatar columns)
        const char* adminPreset;
    };
    const Case cases[] = {
        {"columns added now", "ALTER TABLE users DROP COLUMN avatar_preset", "admin"},
        {"still cashier", "UPDATE users SET avatar_preset = 'cashier'", "admin"},
        {"chosen avatar",
         "UPDATE users SET avatar_preset = 'chef', avatar_color = 'green' WHERE username = 'admin'",
         "chef"},
    };
    for (const Case& c : cases) {
        testing::ScratchDatabase file;
        file.connection().executeScript(QString::fromUtf8(testing::storeShapesAtVersion1()));
        runUpgrade(file.connection(), 1, stepsUpTo(19));
        file.connection().executeScript(QString::fromUtf8(c.before));
        runUpgrade(file.connection(), 18, upgradeSteps2To25());
        const SqlRows users = file.connection().select(QStringLiteral(
            "SELECT username, avatar_preset, avatar_color, sort_order FROM users ORDER BY id"));
        EXPECT_EQ(users.value(0, QStringLiteral("avatar_preset")).toString(),
                  QLatin1String(c.adminPreset))
            << c.name;
        EXPECT_EQ(users.rows.at(1),
                  (QVariantList{QStringLiteral("samir"), QStringLiteral("cashier"),
                                QStringLiteral("blue"), qint64(0)}))
            << c.name;
    }
}

TEST_F(UpgradeSteps2To25Test, LegacyReceiptPrinterBecomesOneProfile)
{
    struct Case
    {
        const char* name;
        QVariant printer;
        QVariant width;
        QString type; // empty: no profile
    };
    const Case cases[] = {
        {"no printer", QStringLiteral(""), 80.0, {}},
        {"58 mm printer", QStringLiteral("XP-58"), 58.0, QStringLiteral("thermal_58")},
        {"no width stored", QStringLiteral("EPSON TM-T20"), QVariant(),
         QStringLiteral("thermal_80")},
    };
    for (const Case& c : cases) {
        testing::ScratchDatabase file;
        file.connection().executeScript(QString::fromUtf8(testing::storeShapesAtVersion1()));
        runUpgrade(file.connection(), 1, stepsUpTo(20));
        // An old file whose width column still allows null.
        file.connection().executeScript(
            QStringLiteral("ALTER TABLE business_settings DROP COLUMN thermal_paper_width; "
                           "ALTER TABLE business_settings ADD COLUMN thermal_paper_width REAL"));
        file.connection().execute(
            QStringLiteral("UPDATE business_settings SET default_thermal_printer = ?, "
                           "thermal_paper_width = ?"),
            {c.printer, c.width});
        runUpgrade(file.connection(), 20, upgradeSteps2To25());
        const SqlRows profiles = file.connection().select(QStringLiteral(
            "SELECT id, name, type, connection, device_id, device_name, template, is_default, "
            "auto_print, "
            "sort_order, created_at, updated_at, copies, print_on_sale FROM printer_profiles"));
        if (c.type.isEmpty()) {
            EXPECT_TRUE(profiles.isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(profiles.size(), 1u) << c.name;
        const qint64 now = clock.nowSeconds();
        EXPECT_EQ(profiles.rows[0],
                  (QVariantList{
                      QStringLiteral("legacy-") + QString::number(clock.now().toMSecsSinceEpoch()),
                      QStringLiteral("Imprimante existante"), c.type, QStringLiteral("usb"),
                      c.printer, c.printer, QStringLiteral("simple"), qint64(1), qint64(1),
                      qint64(0), now, now, qint64(1), qint64(1)}))
            << c.name;
    }
}

TEST_F(UpgradeSteps2To25Test, SaleLinesTakeTheShopVatRateOnceWhenVatIsOn)
{
    struct Case
    {
        const char* name;
        QVariant enabled;
        QVariant rate;
        double expected;
    };
    const Case cases[] = {
        {"vat off", qint64(0), 20.0, 0.0},
        {"no rate", qint64(1), 0.0, 0.0},
        {"null rate", qint64(1), QVariant(), 0.0},
        {"vat on", qint64(1), 20.0, 20.0},
        {"vat on as text", QStringLiteral("true"), 10.0, 10.0},
    };
    for (const Case& c : cases) {
        testing::ScratchDatabase file;
        file.connection().executeScript(QString::fromUtf8(testing::storeShapesAtVersion1()));
        runUpgrade(file.connection(), 1, stepsUpTo(23));
        // Old files kept these loosely typed.
        file.connection().executeScript(
            QStringLiteral("ALTER TABLE business_settings DROP COLUMN tva_rate; ALTER TABLE "
                           "business_settings DROP COLUMN tva_enabled; "
                           "ALTER TABLE business_settings ADD COLUMN tva_rate REAL; ALTER TABLE "
                           "business_settings ADD COLUMN tva_enabled"));
        file.connection().execute(
            QStringLiteral("UPDATE business_settings SET tva_enabled = ?, tva_rate = ?"),
            {c.enabled, c.rate});
        runUpgrade(file.connection(), 23, upgradeSteps2To25());
        const SqlRows lines = file.connection().select(
            QStringLiteral("SELECT tax_rate FROM order_items"));
        ASSERT_EQ(lines.size(), 3u);
        for (const QVariantList& line : lines.rows)
            EXPECT_EQ(line.at(0).toDouble(), c.expected) << c.name;

        // A line sold without VAT after the upgrade keeps its 0 when the step runs again.
        file.connection().execute(
            QStringLiteral("UPDATE order_items SET tax_rate = 0 WHERE id = 1"));
        runUpgrade(file.connection(), 23, upgradeSteps2To25());
        EXPECT_EQ(file.connection()
                      .scalar(QStringLiteral("SELECT tax_rate FROM order_items WHERE id = 1"))
                      .toDouble(),
                  0.0)
            << c.name;
    }
}

TEST_F(UpgradeSteps2To25Test, AFailingGuardedStepPrintsAndTheNextStepStillRuns)
{
    bringTo(23);
    // A warranties table from a trial build, without the columns the indexes need.
    sql().executeScript(QStringLiteral("CREATE TABLE warranties (id INTEGER PRIMARY KEY); "
                                       "INSERT INTO warranties (id) VALUES (5)"));
    PrintedLines printed;
    runUpgrade(sql(), 23, upgradeSteps2To25());

    EXPECT_EQ(printed.startingWith(QStringLiteral("v24 migration soft-failed: ")), 1);
    // What the step did before the failure stays.
    EXPECT_TRUE(columns(QStringLiteral("orders")).contains(QStringLiteral("document_type")));
    EXPECT_TRUE(
        columns(QStringLiteral("business_settings")).contains(QStringLiteral("country_code")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM warranties")), 1);
    EXPECT_TRUE(columns(QStringLiteral("orders")).contains(QStringLiteral("valid_until")));
}

} // namespace
} // namespace varnek
