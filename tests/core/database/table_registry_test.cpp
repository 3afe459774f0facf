#include <gtest/gtest.h>

#include "core/database/shared_indexes.h"
#include "core/database/table_registry.h"
#include "support/scratch_database.h"

namespace varnek {
namespace {

// The store's declared tables in their fixed order, by accessor.
const QStringList kFixedOrder{"warehouses",
                              "stockLedger",
                              "warehouseBalances",
                              "categories",
                              "suppliers",
                              "products",
                              "productBarcodes",
                              "customers",
                              "branches",
                              "orders",
                              "productBatches",
                              "orderItems",
                              "expenses",
                              "kitchenStations",
                              "users",
                              "stockMovements",
                              "walletEntries",
                              "businessSettings",
                              "syncQueue",
                              "syncState",
                              "merchantThresholds",
                              "employeeTaskCompletions",
                              "loyaltySettings",
                              "loyaltyRewards",
                              "stampRewards",
                              "purchases",
                              "purchaseItems",
                              "inventoryCounts",
                              "inventoryCountLines",
                              "cashClosures",
                              "recurringExpenses",
                              "currencies",
                              "printerProfiles",
                              "deliveryDrivers",
                              "deliveryOrders",
                              "deliveryProviderConfigs",
                              "warranties",
                              "warrantyClaims",
                              "documentSequences",
                              "scaleSettings",
                              "batchMovements",
                              "appSettings",
                              "floors",
                              "restaurantTables",
                              "kitchenTickets",
                              "kitchenTicketItems",
                              "productModifiers",
                              "product86s",
                              "quickNotes",
                              "floorDecorations",
                              "ingredients",
                              "ingredientMovements",
                              "recipeItems",
                              "addons",
                              "productAddons",
                              "productVariants",
                              "purchaseRequests",
                              "purchaseRequestItems",
                              "purchaseRequestEvents",
                              "marketingCampaigns",
                              "marketingCampaignAttributions",
                              "hrEmployees",
                              "hrContracts",
                              "hrEmployeeDocuments",
                              "hrAttendance",
                              "hrLeaves",
                              "hrPublicHolidays",
                              "hrPayrolls",
                              "hrPayrollLines",
                              "hrAdvances",
                              "hrBonuses",
                              "hrCommissions",
                              "hrCnssDeclarations",
                              "hrPerformanceReviews",
                              "hrTimesheets",
                              "hrAlerts"};

TEST(TableRegistryTest, DeclaredTablesFollowTheFixedOrder)
{
    qsizetype last = -1;
    for (const TableSchema* table : declaredTables()) {
        const qsizetype position = kFixedOrder.indexOf(QLatin1String(table->accessor));
        ASSERT_GE(position, 0) << table->accessor;
        EXPECT_GT(position, last) << table->accessor << " is out of order";
        last = position;
        EXPECT_EQ(declaredTable(table->name()), table);
    }
    EXPECT_EQ(declaredTable(QStringLiteral("Users")), nullptr);
}

TEST(TableRegistryTest, AbsentLazyTableIsToldFromAMissingDeclaredOne)
{
    struct Case
    {
        const char* text;
        bool absentLazy;
    };
    const Case cases[] = {
        {"no such table: app_errors", true},
        {"SqliteException(1): while preparing statement, no such table:vn_sync_inbox, SQL logic "
         "error",
         true},
        {"no such table: users", false},      // declared: a damaged file must not be hidden
        {"no such table: main.users", true},  // the prefix stays part of the name
        {"No such table: app_errors", false}, // case-sensitive
        {"near \"SELEC\": syntax error", false},
        {"database is locked", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAbsentLazyTable(QString::fromUtf8(c.text)), c.absentLazy) << c.text;
    EXPECT_TRUE(isAbsentLazyTable(SqlError(QStringLiteral("no such table: app_errors"))));
}

TEST(SharedIndexesTest, PlainIndexesStopAtTheFirstMissingTableAndRunTwiceHarmlessly)
{
    testing::ScratchDatabase db;
    const char* tables[] = {
        "CREATE TABLE orders (id INTEGER PRIMARY KEY, created_at INTEGER, customer_id INTEGER, "
        "status TEXT, "
        "document_type TEXT, converted_from_order_id INTEGER)",
        "CREATE TABLE order_items (id INTEGER PRIMARY KEY, order_id INTEGER, product_id INTEGER)",
        "CREATE TABLE products (id INTEGER PRIMARY KEY, deleted_at INTEGER, last_sale_at INTEGER, "
        "category_id INTEGER, "
        "stock REAL, image_hash TEXT)",
        "CREATE TABLE categories (id INTEGER PRIMARY KEY, deleted_at INTEGER, image_hash TEXT)",
        "CREATE TABLE stock_movements (id INTEGER PRIMARY KEY, product_id INTEGER, created_at "
        "INTEGER)",
    };
    for (const char* sql : tables)
        db.connection().execute(QString::fromLatin1(sql));
    auto indexCount = [&] {
        return db.connection()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                   "AND name LIKE 'idx_%'"))
            .toInt();
    };
    // No delivery_orders table: the first 13 are made, then the 14th fails and ends the call.
    EXPECT_THROW(shared_indexes::createIndexes(db.connection()), SqlError);
    EXPECT_EQ(indexCount(), 13);
    // The guarded form goes on past the failures and makes the indexes whose tables exist.
    shared_indexes::createIndexesGuarded(db.connection());
    EXPECT_EQ(indexCount(), 17);
    shared_indexes::createBatchLedgerIndex(db.connection()); // no stock_ledger: printed, not thrown
    shared_indexes::createWalletOrderUuidIndex(db.connection());
    EXPECT_EQ(indexCount(), 17);
}

} // namespace
} // namespace varnek
