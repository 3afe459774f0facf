#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonObject>
#include <QRegularExpression>

#include "core/database/table_ops.h"
#include "core/database/table_registry.h"
#include "core/database/tables/addons_table.h"
#include "core/database/tables/cash_closures_table.h"
#include "core/database/tables/categories_table.h"
#include "core/database/tables/currencies_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/document_sequences_table.h"
#include "core/database/tables/expenses_table.h"
#include "core/database/tables/ingredient_movements_table.h"
#include "core/database/tables/ingredients_table.h"
#include "core/database/tables/loyalty_rewards_table.h"
#include "core/database/tables/loyalty_settings_table.h"
#include "core/database/tables/merchant_thresholds_table.h"
#include "core/database/tables/order_items_table.h"
#include "core/database/tables/orders_table.h"
#include "core/database/tables/product86s_table.h"
#include "core/database/tables/product_addons_table.h"
#include "core/database/tables/product_barcodes_table.h"
#include "core/database/tables/product_modifiers_table.h"
#include "core/database/tables/product_variants_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/recipe_items_table.h"
#include "core/database/tables/recurring_expenses_table.h"
#include "core/database/tables/stamp_rewards_table.h"
#include "core/database/tables/wallet_entries_table.h"
#include "core/database/tables/warranties_table.h"
#include "core/database/tables/warranty_claims_table.h"
#include "support/scratch_database.h"

namespace varnek {
namespace {

using OptionalText = std::optional<QString>;

// Parents that belong to the stock, purchasing and staff tables: only their keys matter here.
const char* const kStandInParents[] = {"suppliers", "branches", "product_batches", "users"};

QStringList ourTables()
{
    return {"categories",
            "products",
            "product_barcodes",
            "customers",
            "orders",
            "order_items",
            "expenses",
            "wallet_entries",
            "merchant_thresholds",
            "loyalty_settings",
            "loyalty_rewards",
            "stamp_rewards",
            "cash_closures",
            "recurring_expenses",
            "currencies",
            "warranties",
            "warranty_claims",
            "document_sequences",
            "product_modifiers",
            "product86s",
            "ingredients",
            "ingredient_movements",
            "recipe_items",
            "addons",
            "product_addons",
            "product_variants"};
}

void createStandInParents(SqlConnection& connection)
{
    for (const char* table : kStandInParents)
        connection.execute(
            QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY)").arg(QLatin1String(table)));
}

// Creates our tables in registry order; returns the tables created, stand-ins first.
QStringList createOurTables(SqlConnection& connection)
{
    QStringList created;
    for (const char* table : kStandInParents)
        created.append(QLatin1String(table));
    const QStringList ours = ourTables();
    for (const TableSchema* table : declaredTables()) {
        if (!ours.contains(table->name()))
            continue;
        connection.executeScript(table->createTableSql());
        created.append(table->name());
    }
    return created;
}

QString columnSql(const TableSchema& schema, const char* column)
{
    const int index = schema.indexOf(QString::fromLatin1(column));
    return index < 0 ? QStringLiteral("<no column %1>").arg(QLatin1String(column))
                     : schema.columns[std::size_t(index)].definitionSql();
}

QStringList missingOnInsert(const TableSchema& schema)
{
    QStringList fields;
    for (const IntegrityFailure& failure : verifyIntegrity(schema, {}, true))
        fields.append(failure.field);
    return fields;
}

QStringList keyColumns(const TableSchema& schema)
{
    QStringList names;
    for (int column : schema.primaryKey)
        names.append(QString::fromLatin1(schema.columns[std::size_t(column)].sqlName));
    return names;
}

// --- the tables as a whole ---------------------------------------------------------------

TEST(CatalogueSalesTablesSchemaTest, EveryTableCreatesOnAFreshFileInRegistryOrderParentsFirst)
{
    testing::ScratchDatabase db;
    createStandInParents(db.connection());
    QStringList created;
    for (const char* table : kStandInParents)
        created.append(QLatin1String(table));
    static const QRegularExpression reference(QStringLiteral(R"(REFERENCES (\w+) ?\()"));
    const QStringList ours = ourTables();
    for (const TableSchema* table : declaredTables()) {
        if (!ours.contains(table->name()))
            continue;
        const QString sql = table->createTableSql();
        for (auto it = reference.globalMatch(sql); it.hasNext();) {
            const QString parent = it.next().captured(1);
            EXPECT_TRUE(created.contains(parent) || parent == table->name())
                << qPrintable(table->name()) << " refers to " << qPrintable(parent)
                << " made after it";
        }
        db.connection().executeScript(sql);
        created.append(table->name());
        // The file holds the declared columns, in the declared order.
        const SqlRows info = db.connection().select(
            QStringLiteral("PRAGMA table_info(\"%1\")").arg(table->name()));
        ASSERT_EQ(info.size(), table->columns.size()) << qPrintable(table->name());
        for (std::size_t i = 0; i < info.size(); ++i)
            EXPECT_EQ(info.value(i, QStringLiteral("name")).toString(),
                      QLatin1String(table->columns[i].sqlName));
    }
    EXPECT_EQ(created.size(), qsizetype(std::size(kStandInParents)) + ours.size());
}

struct TableFactsCase
{
    const char* table;
    const TableSchema& (*schema)();
    std::size_t columns;
    QStringList required;
    QStringList key;
    bool hasRowId;
};
void PrintTo(const TableFactsCase& c, std::ostream* os) { *os << c.table; }

class CatalogueSalesTablesFactsTest : public ::testing::TestWithParam<TableFactsCase>
{};

TEST_P(CatalogueSalesTablesFactsTest, ColumnCountKeyAndRequiredInsertFields)
{
    const TableFactsCase& c = GetParam();
    const TableSchema& schema = c.schema();
    EXPECT_EQ(schema.name(), QLatin1String(c.table));
    EXPECT_EQ(schema.columns.size(), c.columns);
    EXPECT_EQ(missingOnInsert(schema), c.required);
    EXPECT_EQ(keyColumns(schema), c.key);
    EXPECT_EQ(schema.hasRowId, c.hasRowId);
    // An update of given columns never needs them.
    EXPECT_TRUE(verifyIntegrity(schema, {}, false).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, CatalogueSalesTablesFactsTest,
    ::testing::Values(
        TableFactsCase{"products", &Product::schema, 41, {"name", "price"}, {"id"}, false},
        TableFactsCase{"categories", &Category::schema, 12, {"name"}, {"id"}, false},
        TableFactsCase{
            "product_barcodes", &ProductBarcode::schema, 9, {"productId", "barcode"}, {"id"}, false},
        TableFactsCase{"product_variants",
                       &ProductVariant::schema,
                       13,
                       {"productId", "name", "price"},
                       {"id"},
                       false},
        TableFactsCase{"addons", &Addon::schema, 10, {"name"}, {"id"}, false},
        TableFactsCase{
            "product_addons", &ProductAddon::schema, 11, {"productId", "addonId"}, {"id"}, false},
        TableFactsCase{"product_modifiers",
                       &ProductModifierRow::schema,
                       15,
                       {"productId", "groupName", "optionName"},
                       {"id"},
                       false},
        TableFactsCase{"product86s", &Product86Row::schema, 9, {"productId"}, {"id"}, false},
        TableFactsCase{"ingredients", &Ingredient::schema, 11, {"name"}, {"id"}, false},
        TableFactsCase{"ingredient_movements",
                       &IngredientMovement::schema,
                       12,
                       {"ingredientId", "quantity"},
                       {"id"},
                       false},
        TableFactsCase{"recipe_items",
                       &RecipeItem::schema,
                       10,
                       {"productId", "ingredientId", "quantity"},
                       {"id"},
                       false},
        TableFactsCase{"currencies",
                       &Currency::schema,
                       11,
                       {"code", "nameEn", "nameAr", "symbol"},
                       {"code"},
                       true},
        TableFactsCase{
            "orders", &Order::schema, 27, {"invoiceNumber", "subtotal", "total"}, {"id"}, false},
        TableFactsCase{"order_items",
                       &OrderItem::schema,
                       21,
                       {"orderId", "productName", "unitPrice", "unitCost", "quantity", "subtotal"},
                       {"id"},
                       false},
        TableFactsCase{"document_sequences",
                       &DocumentSequence::schema,
                       6,
                       {"id", "documentType", "fiscalYear"},
                       {"id"},
                       true},
        TableFactsCase{"customers", &Customer::schema, 22, {"name"}, {"id"}, false},
        TableFactsCase{"loyalty_settings", &LoyaltySetting::schema, 12, {}, {"id"}, false},
        TableFactsCase{"loyalty_rewards", &LoyaltyReward::schema, 10, {"title"}, {"id"}, false},
        TableFactsCase{"stamp_rewards", &StampReward::schema, 11, {"code"}, {"id"}, false},
        TableFactsCase{"cash_closures",
                       &CashClosure::schema,
                       34,
                       {"reference", "periodStart", "periodEnd"},
                       {"id"},
                       false},
        TableFactsCase{"wallet_entries",
                       &WalletEntry::schema,
                       14,
                       {"type", "amount", "description"},
                       {"id"},
                       false},
        TableFactsCase{"merchant_thresholds", &MerchantThreshold::schema, 8, {}, {"id"}, false},
        TableFactsCase{"expenses", &Expense::schema, 15, {"name", "amount"}, {"id"}, false},
        TableFactsCase{
            "recurring_expenses", &RecurringExpense::schema, 18, {"name", "amount"}, {"id"}, false},
        TableFactsCase{"warranties",
                       &Warranty::schema,
                       23,
                       {"warrantyNumber", "warrantyType", "startDate"},
                       {"id"},
                       false},
        TableFactsCase{"warranty_claims",
                       &WarrantyClaim::schema,
                       13,
                       {"claimNumber", "warrantyId", "description"},
                       {"id"},
                       false}),
    [](const auto& p) { return std::string(p.param.table); });

struct ColumnSqlCase
{
    const TableSchema& (*schema)();
    const char* column;
    const char* sql;
};

TEST(CatalogueSalesTablesSchemaTest, NotableColumnDefinitionsAreWrittenExactly)
{
    const char* now = "(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))";
    const ColumnSqlCase cases[] = {
        // products: built-in reference after NULL, custom reference in its place, length not in SQL
        {&Product::schema, "category_id",
         R"("category_id" INTEGER NULL REFERENCES categories (id))"},
        {&Product::schema, "supplier_id", R"("supplier_id" INTEGER NULL REFERENCES suppliers(id))"},
        {&Product::schema, "name", R"("name" TEXT NOT NULL)"},
        {&Product::schema, "cost_price", R"("cost_price" REAL NOT NULL DEFAULT 0.0)"},
        {&Product::schema, "min_stock", R"("min_stock" INTEGER NOT NULL DEFAULT 5)"},
        {&Product::schema, "visible_in_pos",
         R"("visible_in_pos" INTEGER NOT NULL DEFAULT 1 CHECK ("visible_in_pos" IN (0, 1)))"},
        {&Product::schema, "is_halal",
         R"("is_halal" INTEGER NOT NULL DEFAULT 1 CHECK ("is_halal" IN (0, 1)))"},
        {&Product::schema, "is_vegan",
         R"("is_vegan" INTEGER NOT NULL DEFAULT 0 CHECK ("is_vegan" IN (0, 1)))"},
        {&Product::schema, "warehouse_id", R"("warehouse_id" INTEGER NULL)"},
        {&Product::schema, "image_bytes", R"("image_bytes" BLOB NULL)"},
        {&Product::schema, "tenant_id", R"("tenant_id" TEXT NOT NULL DEFAULT 'default')"},
        {&Category::schema, "color", R"("color" TEXT NOT NULL DEFAULT '#C1272D')"},
        {&Category::schema, "parent_id", R"("parent_id" INTEGER NULL REFERENCES categories(id))"},
        {&ProductBarcode::schema, "product_id",
         R"("product_id" INTEGER NOT NULL REFERENCES products (id) ON DELETE CASCADE)"},
        {&ProductVariant::schema, "product_id",
         R"("product_id" INTEGER NOT NULL REFERENCES products(id))"},
        // a client default never reaches the SQL
        {&ProductVariant::schema, "sync_uuid", R"("sync_uuid" TEXT NULL)"},
        {&ProductAddon::schema, "addon_id", R"("addon_id" INTEGER NOT NULL REFERENCES addons(id))"},
        {&ProductAddon::schema, "is_required",
         R"("is_required" INTEGER NOT NULL DEFAULT 0 CHECK ("is_required" IN (0, 1)))"},
        {&ProductModifierRow::schema, "product_id", R"("product_id" INTEGER NOT NULL)"},
        {&ProductModifierRow::schema, "is_multi_select",
         R"("is_multi_select" INTEGER NOT NULL DEFAULT 0 CHECK ("is_multi_select" IN (0, 1)))"},
        {&Product86Row::schema, "product_id", R"("product_id" INTEGER NOT NULL)"},
        {&Ingredient::schema, "unit", R"("unit" TEXT NOT NULL DEFAULT 'g')"},
        {&IngredientMovement::schema, "ingredient_id",
         R"("ingredient_id" INTEGER NOT NULL REFERENCES ingredients(id))"},
        {&IngredientMovement::schema, "type", R"("type" TEXT NOT NULL DEFAULT 'purchase')"},
        {&RecipeItem::schema, "product_id",
         R"("product_id" INTEGER NOT NULL REFERENCES products(id))"},
        {&RecipeItem::schema, "variant_id", R"("variant_id" INTEGER NULL)"},
        {&Currency::schema, "code", R"("code" TEXT NOT NULL)"},
        {&Currency::schema, "position", R"("position" TEXT NOT NULL DEFAULT 'after')"},
        {&Currency::schema, "decimal_digits", R"("decimal_digits" INTEGER NOT NULL DEFAULT 2)"},
        {&Order::schema, "id", R"("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT)"},
        {&Order::schema, "invoice_number", R"("invoice_number" TEXT NOT NULL UNIQUE)"},
        {&Order::schema, "customer_id", R"("customer_id" INTEGER NULL REFERENCES customers (id))"},
        {&Order::schema, "payment_method", R"("payment_method" TEXT NOT NULL DEFAULT 'cash')"},
        {&Order::schema, "status", R"("status" TEXT NOT NULL DEFAULT 'completed')"},
        {&Order::schema, "document_type", R"("document_type" TEXT NOT NULL DEFAULT 'invoice')"},
        {&Order::schema, "converted_from_order_id",
         R"("converted_from_order_id" INTEGER NULL REFERENCES orders(id))"},
        {&Order::schema, "branch_id", R"("branch_id" INTEGER NULL REFERENCES branches(id))"},
        {&OrderItem::schema, "order_id", R"("order_id" INTEGER NOT NULL REFERENCES orders (id))"},
        {&OrderItem::schema, "product_id", R"("product_id" INTEGER NULL REFERENCES products(id))"},
        {&OrderItem::schema, "batch_id",
         R"("batch_id" INTEGER NULL REFERENCES product_batches (id))"},
        {&OrderItem::schema, "sold",
         R"("sold" INTEGER NOT NULL DEFAULT 1 CHECK ("sold" IN (0, 1)))"},
        {&OrderItem::schema, "tax_rate", R"("tax_rate" REAL NOT NULL DEFAULT 0.0)"},
        {&DocumentSequence::schema, "id", R"("id" TEXT NOT NULL)"},
        {&DocumentSequence::schema, "next_sequence",
         R"("next_sequence" INTEGER NOT NULL DEFAULT 1)"},
        {&Customer::schema, "price_level", R"("price_level" TEXT NOT NULL DEFAULT 'normal')"},
        {&LoyaltySetting::schema, "id", R"("id" INTEGER NOT NULL DEFAULT 1)"},
        {&LoyaltySetting::schema, "enabled",
         R"("enabled" INTEGER NOT NULL DEFAULT 1 CHECK ("enabled" IN (0, 1)))"},
        {&LoyaltySetting::schema, "tier2_threshold",
         R"("tier2_threshold" REAL NOT NULL DEFAULT 2000.0)"},
        {&LoyaltySetting::schema, "tier3_percent", R"("tier3_percent" REAL NOT NULL DEFAULT 15.0)"},
        {&LoyaltyReward::schema, "is_active",
         R"("is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1)))"},
        {&StampReward::schema, "code", R"("code" TEXT NOT NULL)"},
        {&StampReward::schema, "status", R"("status" TEXT NOT NULL DEFAULT 'active')"},
        {&CashClosure::schema, "owner_verified_cash", R"("owner_verified_cash" REAL NULL)"},
        {&CashClosure::schema, "deposited_cash", R"("deposited_cash" REAL NOT NULL DEFAULT 0.0)"},
        {&WalletEntry::schema, "related_order_id",
         R"("related_order_id" INTEGER NULL REFERENCES orders (id))"},
        {&WalletEntry::schema, "related_expense_id",
         R"("related_expense_id" INTEGER NULL REFERENCES expenses (id))"},
        {&MerchantThreshold::schema, "dead_stock_min_capital",
         R"("dead_stock_min_capital" REAL NOT NULL DEFAULT 500.0)"},
        {&MerchantThreshold::schema, "understock_multiplier",
         R"("understock_multiplier" REAL NOT NULL DEFAULT 0.5)"},
        {&MerchantThreshold::schema, "dead_stock_days_silent",
         R"("dead_stock_days_silent" INTEGER NOT NULL DEFAULT 60)"},
        {&Expense::schema, "frequency", R"("frequency" TEXT NOT NULL DEFAULT 'once')"},
        {&RecurringExpense::schema, "active",
         R"("active" INTEGER NOT NULL DEFAULT 1 CHECK ("active" IN (0, 1)))"},
        {&RecurringExpense::schema, "interval_months",
         R"("interval_months" INTEGER NOT NULL DEFAULT 1)"},
        {&RecurringExpense::schema, "category", R"("category" TEXT NOT NULL DEFAULT 'other')"},
        {&Warranty::schema, "warranty_number", R"("warranty_number" TEXT NOT NULL UNIQUE)"},
        {&Warranty::schema, "order_id", R"("order_id" INTEGER NULL REFERENCES orders(id))"},
        {&Warranty::schema, "order_item_id",
         R"("order_item_id" INTEGER NULL REFERENCES order_items(id))"},
        {&Warranty::schema, "product_id", R"("product_id" INTEGER NULL REFERENCES products (id))"},
        {&Warranty::schema, "start_date", R"("start_date" INTEGER NOT NULL)"},
        {&WarrantyClaim::schema, "warranty_id",
         R"("warranty_id" INTEGER NOT NULL REFERENCES warranties (id) ON DELETE CASCADE)"},
        {&WarrantyClaim::schema, "resolved_by_user_id",
         R"("resolved_by_user_id" INTEGER NULL REFERENCES users (id))"},
        {&WarrantyClaim::schema, "status", R"("status" TEXT NOT NULL DEFAULT 'open')"},
    };
    for (const ColumnSqlCase& c : cases)
        EXPECT_EQ(columnSql(c.schema(), c.column), QString::fromUtf8(c.sql))
            << c.schema().sqlName << "." << c.column;

    const std::pair<const TableSchema& (*)(), const char*> currentTime[] = {
        {&Product::schema, "created_at"},          {&Product::schema, "updated_at"},
        {&Product86Row::schema, "marked_at"},      {&DocumentSequence::schema, "updated_at"},
        {&StampReward::schema, "created_at"},      {&Expense::schema, "date"},
        {&RecurringExpense::schema, "start_date"}, {&WarrantyClaim::schema, "claim_date"},
    };
    for (const auto& [schema, column] : currentTime)
        EXPECT_EQ(columnSql(schema(), column), QStringLiteral("\"%1\" INTEGER NOT NULL DEFAULT %2")
                                                   .arg(QLatin1String(column), QLatin1String(now)))
            << schema().sqlName << "." << column;
}

TEST(CatalogueSalesTablesSchemaTest, KeyClauseOnlyForTablesWithoutAnAutoIncrementKey)
{
    const std::pair<const TableSchema& (*)(), const char*> keyed[] = {
        {&Currency::schema, R"(, PRIMARY KEY ("code"));)"},
        {&DocumentSequence::schema, R"(, PRIMARY KEY ("id"));)"},
        {&LoyaltySetting::schema, R"(, PRIMARY KEY ("id"));)"},
        {&MerchantThreshold::schema, R"(, PRIMARY KEY ("id"));)"},
    };
    for (const auto& [schema, tail] : keyed)
        EXPECT_TRUE(schema().createTableSql().endsWith(QLatin1String(tail))) << schema().sqlName;
    EXPECT_TRUE(Product::schema().createTableSql().endsWith(
        QStringLiteral(R"("deleted_at" INTEGER NULL);)")));
    EXPECT_FALSE(Order::schema().createTableSql().contains(QStringLiteral("PRIMARY KEY (")));
}

// --- text-length bounds ------------------------------------------------------------------

struct BoundCase
{
    const TableSchema& (*schema)();
    const char* column;
    int min;
    int max;
};

TEST(CatalogueSalesTablesBoundsTest, LengthsAreTestedAtBothEdges)
{
    const BoundCase cases[] = {
        {&Product::schema, "name", 1, 200},
        {&Category::schema, "name", 1, 100},
        {&ProductBarcode::schema, "barcode", 1, 100},
        {&ProductVariant::schema, "name", 1, 60},
        {&Addon::schema, "name", 1, 100},
        {&Ingredient::schema, "name", 1, 200},
        {&Currency::schema, "code", 3, 3},
        {&Customer::schema, "name", 1, 200},
        {&RecurringExpense::schema, "name", 1, 200},
    };
    for (const BoundCase& c : cases) {
        const TableSchema& schema = c.schema();
        const int index = schema.indexOf(QString::fromLatin1(c.column));
        ASSERT_GE(index, 0) << c.column;
        auto messageFor = [&](int length) {
            const auto failures = verifyIntegrity(
                schema, {{index, QString(length, QLatin1Char('x'))}}, false);
            return failures.empty() ? QString() : failures.front().message;
        };
        const QString where = QStringLiteral("%1.%2").arg(QLatin1String(schema.sqlName),
                                                          QLatin1String(c.column));
        EXPECT_EQ(messageFor(c.min - 1),
                  QStringLiteral("Must at least be %1 characters long.").arg(c.min))
            << qPrintable(where);
        EXPECT_EQ(messageFor(c.min), QString()) << qPrintable(where);
        EXPECT_EQ(messageFor(c.max), QString()) << qPrintable(where);
        EXPECT_EQ(messageFor(c.max + 1),
                  QStringLiteral("Must at most be %1 characters long.").arg(c.max))
            << qPrintable(where);
    }
    // Unbounded texts: an expense name, a reward title or a stamp code may be empty.
    for (const auto& [schema, column] :
         std::initializer_list<std::pair<const TableSchema& (*)(), const char*>>{
             {&Expense::schema, "name"},
             {&LoyaltyReward::schema, "title"},
             {&StampReward::schema, "code"},
             {&ProductModifierRow::schema, "group_name"},
             {&Order::schema, "invoice_number"}}) {
        const int index = schema().indexOf(QString::fromLatin1(column));
        EXPECT_TRUE(verifyIntegrity(schema(), {{index, QString()}}, false).empty()) << column;
        EXPECT_TRUE(
            verifyIntegrity(schema(), {{index, QString(5000, QLatin1Char('x'))}}, false).empty())
            << column;
    }
}

TEST(CatalogueSalesTablesBoundsTest, LengthCountsUtf16CodeUnits)
{
    // An Arabic letter is one code unit, a character outside the basic plane two.
    const QString arabic(200, QChar(0x0634));
    const QString outside = QString::fromUcs4(U"\U0001F600");
    ASSERT_EQ(outside.size(), 2);
    EXPECT_TRUE(
        verifyIntegrity(Product::schema(), ProductsCompanion::insert(arabic, 1.0).toColumns(), true)
            .empty());
    EXPECT_TRUE(verifyIntegrity(Product::schema(),
                                ProductsCompanion::insert(outside.repeated(100), 1.0).toColumns(),
                                true)
                    .empty());
    const auto failures = verifyIntegrity(
        Product::schema(),
        ProductsCompanion::insert(outside.repeated(100) + QLatin1Char('a'), 1.0).toColumns(), true);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].field, QStringLiteral("name"));
}

// --- rows on a fresh file ----------------------------------------------------------------

class CatalogueSalesTablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createStandInParents(db.connection());
        createOurTables(db.connection());
    }

    SqlConnection& sql() { return db.connection(); }
    qint64 count(const char* table)
    {
        return sql()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table)))
            .toLongLong();
    }
    qint64 addProduct(const QString& name = QStringLiteral("Thé à la menthe"))
    {
        return insertRow(sql(), ProductsCompanion::insert(name, 12.5));
    }
    qint64 addOrder(const QString& number)
    {
        return insertRow(sql(), OrdersCompanion::insert(number, 100.0, 100.0));
    }
    qint64 addLine(qint64 orderId)
    {
        return insertRow(sql(), OrderItemsCompanion::insert(orderId, QStringLiteral("Café"), 10.0,
                                                            4.0, 2, 20.0));
    }
    qint64 addIngredient()
    {
        return insertRow(sql(), IngredientsCompanion::insert(QStringLiteral("Sucre")));
    }
    qint64 addWarranty(const QString& number)
    {
        return insertRow(sql(),
                         WarrantiesCompanion::insert(number, QStringLiteral("months"), 1700000000));
    }
    template <class Row>
    Row read(qint64 rowid)
    {
        const auto row = selectFirst<Row>(sql(),
                                          QStringLiteral("SELECT * FROM \"%1\" WHERE rowid = ?")
                                              .arg(QLatin1String(Row::schema().sqlName)),
                                          {rowid});
        if (!row)
            throw std::runtime_error("no such row");
        return *row;
    }

    testing::ScratchDatabase db;
};

TEST_F(CatalogueSalesTablesTest, CatalogueInsertsWithOnlyRequiredValuesTakeTheDefaults)
{
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const Product product = read<Product>(addProduct());
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    EXPECT_EQ(product.price, 12.5);
    EXPECT_EQ(product.costPrice, 0.0);
    EXPECT_EQ(product.stock, 0.0);
    EXPECT_EQ(product.minStock, 5);
    EXPECT_FALSE(product.sellByWeight);
    EXPECT_FALSE(product.stockPrecise);
    EXPECT_TRUE(product.visibleInPos);
    EXPECT_TRUE(product.available);
    EXPECT_FALSE(product.trackInventory);
    EXPECT_TRUE(product.showInKitchen);
    EXPECT_TRUE(product.printToKitchen);
    EXPECT_EQ(product.kitchenSortOrder, 0);
    EXPECT_FALSE(product.isSpicy);
    EXPECT_FALSE(product.isVegan);
    EXPECT_TRUE(product.isHalal);
    EXPECT_GE(product.createdAt, before);
    EXPECT_LE(product.createdAt, after);
    EXPECT_GE(product.updatedAt, before);
    EXPECT_EQ(product.tenantId, QStringLiteral("default"));
    EXPECT_EQ(product.categoryId, std::nullopt);
    EXPECT_EQ(product.imageBytes, std::nullopt);
    EXPECT_EQ(product.syncUuid, std::nullopt);

    const Category category = read<Category>(
        insertRow(sql(), CategoriesCompanion::insert(QStringLiteral("Boissons"))));
    EXPECT_EQ(category.color, QStringLiteral("#C1272D"));
    EXPECT_EQ(category.parentId, std::nullopt);

    const ProductVariant variant = read<ProductVariant>(insertRow(
        sql(), ProductVariantsCompanion::insert(product.id, QStringLiteral("Grand"), 15.0)));
    EXPECT_EQ(variant.computedCost, 0.0);
    EXPECT_EQ(variant.sortOrder, 0);
    EXPECT_FALSE(variant.isDefault);
    EXPECT_EQ(variant.prepTimeMinutes, std::nullopt);

    const Addon addon = read<Addon>(
        insertRow(sql(), AddonsCompanion::insert(QStringLiteral("Frites"))));
    EXPECT_EQ(addon.price, 0.0);
    EXPECT_EQ(addon.cost, 0.0);
    EXPECT_EQ(addon.groupName, std::nullopt);
    const ProductAddon link = read<ProductAddon>(
        insertRow(sql(), ProductAddonsCompanion::insert(product.id, addon.id)));
    EXPECT_EQ(link.priceOverride, std::nullopt);
    EXPECT_FALSE(link.isRequired);
    EXPECT_EQ(link.sortOrder, 0);

    const ProductModifierRow option = read<ProductModifierRow>(
        insertRow(sql(), ProductModifiersCompanion::insert(product.id, QStringLiteral("Cuisson"),
                                                           QStringLiteral("Saignant"))));
    EXPECT_EQ(option.priceDelta, 0.0);
    EXPECT_FALSE(option.isRequired);
    EXPECT_FALSE(option.isMultiSelect);
    EXPECT_FALSE(option.isDefault);
    EXPECT_EQ(option.displayOrder, 0);

    const Product86Row out = read<Product86Row>(
        insertRow(sql(), Product86sCompanion::insert(product.id)));
    EXPECT_GE(out.markedAt, before);
    EXPECT_EQ(out.clearedAt, std::nullopt);

    const Ingredient ingredient = read<Ingredient>(addIngredient());
    EXPECT_EQ(ingredient.unit, QStringLiteral("g"));
    EXPECT_EQ(ingredient.costPerUnit, 0.0);
    EXPECT_EQ(ingredient.stockQty, 0.0);
    EXPECT_EQ(ingredient.minStock, 0.0);
    const IngredientMovement movement = read<IngredientMovement>(
        insertRow(sql(), IngredientMovementsCompanion::insert(ingredient.id, 2.5)));
    EXPECT_EQ(movement.type, QStringLiteral("purchase"));
    EXPECT_EQ(movement.unitCost, 0.0);
    EXPECT_EQ(movement.stockAfter, 0.0);
    EXPECT_EQ(movement.note, std::nullopt);

    CurrenciesCompanion mad = CurrenciesCompanion::insert(
        QStringLiteral("MAD"), QStringLiteral("Moroccan dirham"), QStringLiteral("درهم مغربي"),
        QStringLiteral("DH"));
    const Currency currency = read<Currency>(insertRow(sql(), mad));
    EXPECT_EQ(currency.nameAr, QStringLiteral("درهم مغربي"));
    EXPECT_EQ(currency.symbolAr, std::nullopt);
    EXPECT_EQ(currency.decimalDigits, 2);
    EXPECT_EQ(currency.position, QStringLiteral("after"));
    EXPECT_EQ(currency.tenantId, QStringLiteral("default"));
}

TEST_F(CatalogueSalesTablesTest, SalesInsertsWithOnlyRequiredValuesTakeTheDefaults)
{
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const Order order = read<Order>(addOrder(QStringLiteral("INV-20250101-0001-A1")));
    for (double amount : {order.discount, order.tax, order.paidAmount, order.refundedAmount,
                          order.loyaltyDiscount, order.cashbackUsed, order.cashbackEarned})
        EXPECT_EQ(amount, 0.0);
    EXPECT_EQ(order.paymentMethod, QStringLiteral("cash"));
    EXPECT_EQ(order.status, QStringLiteral("completed"));
    EXPECT_EQ(order.documentType, QStringLiteral("invoice"));
    EXPECT_EQ(order.editSeq, 0);
    EXPECT_GE(order.createdAt, before);
    EXPECT_EQ(order.customerId, std::nullopt);
    EXPECT_EQ(order.branchId, std::nullopt);

    const OrderItem line = read<OrderItem>(addLine(order.id));
    EXPECT_EQ(line.refundedQuantity, 0);
    EXPECT_FALSE(line.isManual);
    EXPECT_TRUE(line.sold);
    EXPECT_EQ(line.taxRate, 0.0);
    EXPECT_EQ(line.editSeq, 0);
    EXPECT_EQ(line.productId, std::nullopt);

    const Customer customer = read<Customer>(
        insertRow(sql(), CustomersCompanion::insert(QStringLiteral("Fatima Zahra"))));
    EXPECT_EQ(customer.totalPurchases, 0.0);
    EXPECT_EQ(customer.totalPaid, 0.0);
    EXPECT_EQ(customer.loyaltyWallet, 0.0);
    EXPECT_EQ(customer.priceLevel, QStringLiteral("normal"));
    EXPECT_EQ(customer.stampCount, 0);
    EXPECT_EQ(customer.stampEarned, 0);

    const DocumentSequence counter = read<DocumentSequence>(insertRow(
        sql(), DocumentSequencesCompanion::insert(QStringLiteral("default:quotation:2025"),
                                                  QStringLiteral("quotation"), 2025)));
    EXPECT_EQ(counter.nextSequence, 1);
    EXPECT_EQ(counter.tenantId, QStringLiteral("default"));

    const LoyaltyReward reward = read<LoyaltyReward>(
        insertRow(sql(), LoyaltyRewardsCompanion::insert(QStringLiteral("Jus"))));
    EXPECT_EQ(reward.cost, 0.0);
    EXPECT_TRUE(reward.isActive);
    EXPECT_EQ(reward.displayOrder, 0);
    const StampReward stamp = read<StampReward>(
        insertRow(sql(), StampRewardsCompanion::insert(QStringLiteral("FREE-A1B2C3"))));
    EXPECT_EQ(stamp.status, QStringLiteral("active"));
    EXPECT_EQ(stamp.value, 0.0);
    EXPECT_GE(stamp.createdAt, before);

    const CashClosure closure = read<CashClosure>(
        insertRow(sql(), CashClosuresCompanion::insert(QStringLiteral("CL-20250101-0001"),
                                                       1735689600, 1735776000)));
    EXPECT_EQ(closure.status, QStringLiteral("completed"));
    for (double amount :
         {closure.openingCash, closure.expectedCashSales, closure.countedTpe,
          closure.inventoryShrinkageValue, closure.tpeVariance, closure.depositedCash})
        EXPECT_EQ(amount, 0.0);
    EXPECT_EQ(closure.ownerVerifiedCash, std::nullopt);

    const WalletEntry entry = read<WalletEntry>(
        insertRow(sql(), WalletEntriesCompanion::insert(QStringLiteral("sale"), 50.0, QString())));
    EXPECT_EQ(entry.description, QString());
    EXPECT_EQ(entry.account, std::nullopt);
    EXPECT_EQ(entry.paymentMethod, std::nullopt);

    const Expense expense = read<Expense>(
        insertRow(sql(), ExpensesCompanion::insert(QString(), 300.0)));
    EXPECT_EQ(expense.frequency, QStringLiteral("once"));
    EXPECT_GE(expense.date, before);

    const RecurringExpense rent = read<RecurringExpense>(
        insertRow(sql(), RecurringExpensesCompanion::insert(QStringLiteral("Loyer"), 4000.0)));
    EXPECT_EQ(rent.category, QStringLiteral("other"));
    EXPECT_EQ(rent.dayOfMonth, 1);
    EXPECT_EQ(rent.paymentMethod, QStringLiteral("cash"));
    EXPECT_TRUE(rent.active);
    EXPECT_EQ(rent.intervalMonths, 1);
    EXPECT_GE(rent.startDate, before);
    EXPECT_EQ(rent.lastGenerated, std::nullopt);

    const Warranty warranty = read<Warranty>(addWarranty(QStringLiteral("WAR-2025-00001-A1")));
    EXPECT_EQ(warranty.status, QStringLiteral("active"));
    EXPECT_EQ(warranty.orderId, std::nullopt);
    EXPECT_EQ(warranty.syncUuid, std::nullopt);
    const WarrantyClaim claim = read<WarrantyClaim>(insertRow(
        sql(), WarrantyClaimsCompanion::insert(QStringLiteral("CLM-2025-00001-A1"), warranty.id,
                                               QStringLiteral("Écran noir"))));
    EXPECT_EQ(claim.status, QStringLiteral("open"));
    EXPECT_GE(claim.claimDate, before);
    EXPECT_EQ(claim.resolvedAt, std::nullopt);
}

TEST_F(CatalogueSalesTablesTest, SingleRowSettingsTablesTakeRowOneOfDefaults)
{
    insertRow(sql(), LoyaltySettingsCompanion{});
    const LoyaltySetting loyalty = read<LoyaltySetting>(1);
    EXPECT_EQ(loyalty, (LoyaltySetting{1, true, 2.0, 500.0, 5.0, 2000.0, 10.0, 5000.0, 15.0, 0,
                                       std::nullopt, 0.0}));
    insertRow(sql(), MerchantThresholdsCompanion{});
    EXPECT_EQ(read<MerchantThreshold>(1), (MerchantThreshold{1, 500.0, 60, 3.0, 30, 2.0, 0.5, 30}));

    // SQLite makes a single integer key the row id, which an omitted key takes from the
    // next row id rather than from the default: the writers give id 1, and a second row 1
    // is refused.
    LoyaltySettingsCompanion loyaltyRowOne;
    loyaltyRowOne.id = 1;
    EXPECT_THROW(insertRow(sql(), loyaltyRowOne), SqlError);
    MerchantThresholdsCompanion thresholdsRowOne;
    thresholdsRowOne.id = 1;
    EXPECT_THROW(insertRow(sql(), thresholdsRowOne), SqlError);

    MerchantThresholdsCompanion cover;
    cover.coverDays = 0; // outside the settings page's range: the table takes it
    EXPECT_EQ(updateRows(sql(), cover, QStringLiteral("id = ?"), {1}), 1);
    EXPECT_EQ(read<MerchantThreshold>(1), (MerchantThreshold{1, 500.0, 60, 3.0, 30, 2.0, 0.5, 0}));
    EXPECT_EQ(count("loyalty_settings") + count("merchant_thresholds"), 2);
}

// --- references ----------------------------------------------------------------------------

TEST_F(CatalogueSalesTablesTest, ReferencesHoldWhereDeclaredAndOnlyThere)
{
    const qint64 product = addProduct();
    const qint64 ingredient = addIngredient();
    const qint64 order = addOrder(QStringLiteral("INV-1"));
    const qint64 line = addLine(order);
    const qint64 warranty = addWarranty(QStringLiteral("WAR-1"));
    const qint64 missing = 999;
    struct Case
    {
        const char* what;
        std::function<void()> write;
        bool refused;
    };
    const Case cases[] = {
        {"product with a missing supplier",
         [&] {
             auto p = ProductsCompanion::insert(QStringLiteral("x"), 1.0);
             p.supplierId = std::optional<qint64>(missing);
             insertRow(sql(), p);
         },
         true},
        {"product with a missing category",
         [&] {
             auto p = ProductsCompanion::insert(QStringLiteral("x"), 1.0);
             p.categoryId = std::optional<qint64>(missing);
             insertRow(sql(), p);
         },
         true},
        {"product in an unknown warehouse",
         [&] {
             auto p = ProductsCompanion::insert(QStringLiteral("x"), 1.0);
             p.warehouseId = std::optional<qint64>(missing);
             insertRow(sql(), p);
         },
         false},
        {"category under a missing parent",
         [&] {
             auto c = CategoriesCompanion::insert(QStringLiteral("x"));
             c.parentId = std::optional<qint64>(missing);
             insertRow(sql(), c);
         },
         true},
        {"barcode of a missing product",
         [&] {
             insertRow(sql(), ProductBarcodesCompanion::insert(missing, QStringLiteral("611")));
         },
         true},
        {"variant of a missing product",
         [&] {
             insertRow(sql(), ProductVariantsCompanion::insert(missing, QStringLiteral("v"), 1.0));
         },
         true},
        {"add-on link to a missing add-on",
         [&] { insertRow(sql(), ProductAddonsCompanion::insert(product, missing)); }, true},
        {"modifier of a missing product",
         [&] {
             insertRow(sql(), ProductModifiersCompanion::insert(missing, QStringLiteral("g"),
                                                                QStringLiteral("o")));
         },
         false},
        {"86 of a missing product, station and user",
         [&] {
             auto r = Product86sCompanion::insert(missing);
             r.stationId = std::optional<qint64>(missing);
             r.userId = std::optional<qint64>(missing);
             insertRow(sql(), r);
         },
         false},
        {"movement of a missing ingredient",
         [&] { insertRow(sql(), IngredientMovementsCompanion::insert(missing, 1.0)); }, true},
        {"recipe line of a missing product",
         [&] { insertRow(sql(), RecipeItemsCompanion::insert(missing, ingredient, 1.0)); }, true},
        {"recipe line naming a missing variant",
         [&] {
             auto r = RecipeItemsCompanion::insert(product, ingredient, 1.0);
             r.variantId = std::optional<qint64>(missing);
             insertRow(sql(), r);
         },
         false},
        {"order of a missing customer",
         [&] {
             auto o = OrdersCompanion::insert(QStringLiteral("c"), 1.0, 1.0);
             o.customerId = std::optional<qint64>(missing);
             insertRow(sql(), o);
         },
         true},
        {"order of a missing branch",
         [&] {
             auto o = OrdersCompanion::insert(QStringLiteral("b"), 1.0, 1.0);
             o.branchId = std::optional<qint64>(missing);
             insertRow(sql(), o);
         },
         true},
        {"order converted from a missing order",
         [&] {
             auto o = OrdersCompanion::insert(QStringLiteral("f"), 1.0, 1.0);
             o.convertedFromOrderId = std::optional<qint64>(missing);
             insertRow(sql(), o);
         },
         true},
        {"line of a missing order", [&] { addLine(missing); }, true},
        {"line of a missing product",
         [&] {
             auto l = OrderItemsCompanion::insert(order, QStringLiteral("x"), 1.0, 0.0, 1, 1.0);
             l.productId = std::optional<qint64>(missing);
             insertRow(sql(), l);
         },
         true},
        {"line of a missing batch",
         [&] {
             auto l = OrderItemsCompanion::insert(order, QStringLiteral("x"), 1.0, 0.0, 1, 1.0);
             l.batchId = std::optional<qint64>(missing);
             insertRow(sql(), l);
         },
         true},
        {"wallet entry of a missing order",
         [&] {
             auto w = WalletEntriesCompanion::insert(QStringLiteral("sale"), 1.0,
                                                     QStringLiteral("Sale"));
             w.relatedOrderId = std::optional<qint64>(missing);
             insertRow(sql(), w);
         },
         true},
        {"wallet entry of a missing expense",
         [&] {
             auto w = WalletEntriesCompanion::insert(QStringLiteral("expense"), -1.0,
                                                     QStringLiteral("e"));
             w.relatedExpenseId = std::optional<qint64>(missing);
             insertRow(sql(), w);
         },
         true},
        {"wallet entry naming an order by UUID only",
         [&] {
             auto w = WalletEntriesCompanion::insert(QStringLiteral("sale"), 1.0,
                                                     QStringLiteral("Sale"));
             w.relatedOrderUuid = OptionalText(QStringLiteral("not-a-known-order"));
             insertRow(sql(), w);
         },
         false},
        {"closure linked to a missing stock count",
         [&] {
             auto c = CashClosuresCompanion::insert(QStringLiteral("CL"), 0, 1);
             c.linkedInventoryCountId = std::optional<qint64>(missing);
             insertRow(sql(), c);
         },
         false},
        {"warranty of order 0",
         [&] {
             auto w = WarrantiesCompanion::insert(QStringLiteral("W0"), QStringLiteral("days"), 0);
             w.orderId = std::optional<qint64>(0);
             insertRow(sql(), w);
         },
         true},
        {"warranty of a missing line",
         [&] {
             auto w = WarrantiesCompanion::insert(QStringLiteral("W1"), QStringLiteral("days"), 0);
             w.orderItemId = std::optional<qint64>(missing);
             insertRow(sql(), w);
         },
         true},
        {"warranty of a missing product",
         [&] {
             auto w = WarrantiesCompanion::insert(QStringLiteral("W2"), QStringLiteral("days"), 0);
             w.productId = std::optional<qint64>(missing);
             insertRow(sql(), w);
         },
         true},
        {"warranty of a sale line",
         [&] {
             auto w = WarrantiesCompanion::insert(QStringLiteral("W3"), QStringLiteral("years"), 0);
             w.orderId = std::optional<qint64>(order);
             w.orderItemId = std::optional<qint64>(line);
             w.productId = std::optional<qint64>(product);
             insertRow(sql(), w);
         },
         false},
        {"claim on a missing warranty",
         [&] {
             insertRow(sql(), WarrantyClaimsCompanion::insert(QStringLiteral("C0"), missing,
                                                              QStringLiteral("d")));
         },
         true},
        {"claim resolved by a missing user",
         [&] {
             auto c = WarrantyClaimsCompanion::insert(QStringLiteral("C1"), warranty,
                                                      QStringLiteral("d"));
             c.resolvedByUserId = std::optional<qint64>(missing);
             insertRow(sql(), c);
         },
         true},
    };
    for (const Case& c : cases) {
        if (c.refused)
            EXPECT_THROW(c.write(), SqlError) << c.what;
        else
            EXPECT_NO_THROW(c.write()) << c.what;
    }
}

TEST_F(CatalogueSalesTablesTest, HardDeletesCascadeOnlyToBarcodesAndClaims)
{
    const qint64 product = addProduct();
    insertRow(sql(), ProductBarcodesCompanion::insert(product, QStringLiteral("6111000000017")));
    insertRow(sql(), ProductBarcodesCompanion::insert(product, QStringLiteral("6111000000024")));
    sql().execute(QStringLiteral("DELETE FROM products WHERE id = ?"), {product});
    EXPECT_EQ(count("product_barcodes"), 0);

    // A single soft-deleted variant keeps its product, and the barcodes stay with it.
    const qint64 kept = addProduct();
    insertRow(sql(), ProductBarcodesCompanion::insert(kept, QStringLiteral("6111000000031")));
    auto variant = ProductVariantsCompanion::insert(kept, QStringLiteral("Petit"), 8.0);
    variant.deletedAt = std::optional<qint64>(1700000000);
    insertRow(sql(), variant);
    EXPECT_THROW(sql().execute(QStringLiteral("DELETE FROM products WHERE id = ?"), {kept}),
                 SqlError);
    EXPECT_EQ(count("products"), 1);
    EXPECT_EQ(count("product_barcodes"), 1);

    const qint64 warranty = addWarranty(QStringLiteral("WAR-2025-00002-A1"));
    insertRow(sql(), WarrantyClaimsCompanion::insert(QStringLiteral("CLM-1"), warranty,
                                                     QStringLiteral("Ne charge plus")));
    insertRow(sql(), WarrantyClaimsCompanion::insert(QStringLiteral("CLM-2"), warranty,
                                                     QStringLiteral("Bruit")));
    WarrantiesCompanion softDelete;
    softDelete.deletedAt = std::optional<qint64>(1700000000);
    updateRows(sql(), softDelete, QStringLiteral("id = ?"), {warranty});
    EXPECT_EQ(count("warranty_claims"), 2);
    sql().execute(QStringLiteral("DELETE FROM warranties WHERE id = ?"), {warranty});
    EXPECT_EQ(count("warranty_claims"), 0);

    // Lines keep their order: nothing cascades from orders.
    const qint64 order = addOrder(QStringLiteral("INV-2"));
    addLine(order);
    EXPECT_THROW(sql().execute(QStringLiteral("DELETE FROM orders WHERE id = ?"), {order}),
                 SqlError);
    EXPECT_EQ(count("order_items"), 1);
}

// --- keys and uniqueness -------------------------------------------------------------------

TEST_F(CatalogueSalesTablesTest, UniqueNumbersAreRefusedAndRepeatableTextsAreNot)
{
    struct Case
    {
        const char* what;
        std::function<void()> write;
        const char* table;
        bool secondRefused;
    };
    const qint64 product = addProduct();
    const qint64 warranty = addWarranty(QStringLiteral("WAR-A"));
    const Case cases[] = {
        {"invoice number", [&] { addOrder(QStringLiteral("INV-9")); }, "orders", true},
        {"warranty number", [&] { addWarranty(QStringLiteral("WAR-B")); }, "warranties", true},
        {"claim number",
         [&] {
             insertRow(sql(), WarrantyClaimsCompanion::insert(QStringLiteral("CLM-9"), warranty,
                                                              QStringLiteral("d")));
         },
         "warranty_claims", true},
        {"currency code",
         [&] {
             insertRow(sql(),
                       CurrenciesCompanion::insert(QStringLiteral("EUR"), QStringLiteral("Euro"),
                                                   QStringLiteral("يورو"), QStringLiteral("€")));
         },
         "currencies", true},
        {"document counter key",
         [&] {
             insertRow(sql(),
                       DocumentSequencesCompanion::insert(QStringLiteral("default:claim:2025"),
                                                          QStringLiteral("claim"), 2025));
         },
         "document_sequences", true},
        {"stamp code",
         [&] { insertRow(sql(), StampRewardsCompanion::insert(QStringLiteral("FREE-ABCDEF"))); },
         "stamp_rewards", false},
        {"extra barcode",
         [&] {
             insertRow(sql(), ProductBarcodesCompanion::insert(product, QStringLiteral("6111")));
         },
         "product_barcodes", false},
        {"customer name",
         [&] { insertRow(sql(), CustomersCompanion::insert(QStringLiteral("Ahmed"))); },
         "customers", false},
        {"cash closure reference",
         [&] { insertRow(sql(), CashClosuresCompanion::insert(QStringLiteral("CL-1"), 0, 1)); },
         "cash_closures", false},
    };
    for (const Case& c : cases) {
        const qint64 before = count(c.table);
        c.write();
        if (c.secondRefused)
            EXPECT_THROW(c.write(), SqlError) << c.what;
        else
            EXPECT_NO_THROW(c.write()) << c.what;
        EXPECT_EQ(count(c.table) - before, c.secondRefused ? 1 : 2) << c.what;
    }
    // Codes compare exactly: the lower-case form is a key of its own.
    EXPECT_NO_THROW(
        insertRow(sql(), CurrenciesCompanion::insert(QStringLiteral("eur"), QStringLiteral("Euro"),
                                                     QStringLiteral("يورو"), QStringLiteral("€"))));
}

TEST_F(CatalogueSalesTablesTest, TextKeyedTablesCarryTheRowId)
{
    CurrenciesCompanion usd = CurrenciesCompanion::insert(
        QStringLiteral("USD"), QStringLiteral("US dollar"), QStringLiteral("دولار أمريكي"),
        QStringLiteral("$"));
    usd.rowid = 77;
    insertRow(sql(), usd);
    EXPECT_EQ(
        sql().scalar(QStringLiteral("SELECT rowid FROM currencies WHERE code = 'USD'")).toLongLong(),
        77);
    EXPECT_TRUE(
        usd.toString().endsWith(QStringLiteral("deletedAt: Value.absent(), rowid: Value(77))")));

    DocumentSequencesCompanion allocation;
    allocation.nextSequence = 3;
    EXPECT_TRUE(allocation.toString().endsWith(QStringLiteral(", rowid: Value.absent())")));
    insertRow(sql(), DocumentSequencesCompanion::insert(QStringLiteral("default:quotation:2025"),
                                                        QStringLiteral("quotation"), 2025));
    EXPECT_EQ(updateRows(sql(), allocation, QStringLiteral("id = ?"),
                         {QStringLiteral("default:quotation:2025")}),
              1);
    EXPECT_EQ(read<DocumentSequence>(1).nextSequence, 3);
}

// --- client-default UUIDs ------------------------------------------------------------------

struct UuidCase
{
    const char* table;
    std::function<qint64(const Value<OptionalText>&)> insert;
    bool clientDefault;
};

TEST_F(CatalogueSalesTablesTest, SyncUuidDefaultIsAFreshV4OnlyWhereDeclaredAndOnlyWhenAbsent)
{
    const qint64 product = addProduct();
    const qint64 ingredient = addIngredient();
    const qint64 addon = insertRow(sql(), AddonsCompanion::insert(QStringLiteral("Riz")));
    const qint64 order = addOrder(QStringLiteral("INV-U"));
    const qint64 warranty = addWarranty(QStringLiteral("WAR-U"));
    int serial = 0;
    auto next = [&serial] { return QStringLiteral("N-%1").arg(++serial); };
    int codes = 0;
    auto nextCode = [&codes] {
        return QStringLiteral("C%1").arg(++codes, 2, 10, QLatin1Char('0'));
    };
    auto with = [this](auto companion, const Value<OptionalText>& uuid) {
        companion.syncUuid = uuid;
        return insertRow(sql(), companion);
    };
    const UuidCase cases[] = {
        {"product_variants",
         [&](const auto& u) {
             return with(ProductVariantsCompanion::insert(product, QStringLiteral("v"), 1.0), u);
         },
         true},
        {"addons",
         [&](const auto& u) { return with(AddonsCompanion::insert(QStringLiteral("a")), u); },
         true},
        {"product_addons",
         [&](const auto& u) { return with(ProductAddonsCompanion::insert(product, addon), u); },
         true},
        {"product_modifiers",
         [&](const auto& u) {
             return with(ProductModifiersCompanion::insert(product, QStringLiteral("g"),
                                                           QStringLiteral("o")),
                         u);
         },
         true},
        {"product86s", [&](const auto& u) { return with(Product86sCompanion::insert(product), u); },
         true},
        {"ingredients",
         [&](const auto& u) { return with(IngredientsCompanion::insert(QStringLiteral("i")), u); },
         true},
        {"ingredient_movements",
         [&](const auto& u) {
             return with(IngredientMovementsCompanion::insert(ingredient, 1.0), u);
         },
         true},
        {"recipe_items",
         [&](const auto& u) {
             return with(RecipeItemsCompanion::insert(product, ingredient, 0.2), u);
         },
         true},
        {"loyalty_rewards",
         [&](const auto& u) {
             return with(LoyaltyRewardsCompanion::insert(QStringLiteral("r")), u);
         },
         true},
        {"stamp_rewards",
         [&](const auto& u) {
             return with(StampRewardsCompanion::insert(QStringLiteral("FREE-1")), u);
         },
         true},
        {"products",
         [&](const auto& u) {
             return with(ProductsCompanion::insert(QStringLiteral("p"), 1.0), u);
         },
         false},
        {"categories",
         [&](const auto& u) { return with(CategoriesCompanion::insert(QStringLiteral("c")), u); },
         false},
        {"product_barcodes",
         [&](const auto& u) {
             return with(ProductBarcodesCompanion::insert(product, QStringLiteral("b")), u);
         },
         false},
        {"currencies",
         [&](const auto& u) {
             return with(CurrenciesCompanion::insert(nextCode(), QStringLiteral("n"),
                                                     QStringLiteral("n"), QStringLiteral("s")),
                         u);
         },
         false},
        {"orders",
         [&](const auto& u) { return with(OrdersCompanion::insert(next(), 1.0, 1.0), u); }, false},
        {"order_items",
         [&](const auto& u) {
             return with(OrderItemsCompanion::insert(order, QStringLiteral("l"), 1.0, 0.0, 1, 1.0),
                         u);
         },
         false},
        {"customers",
         [&](const auto& u) { return with(CustomersCompanion::insert(QStringLiteral("c")), u); },
         false},
        {"cash_closures",
         [&](const auto& u) {
             return with(CashClosuresCompanion::insert(QStringLiteral("CL"), 0, 1), u);
         },
         false},
        {"wallet_entries",
         [&](const auto& u) {
             return with(
                 WalletEntriesCompanion::insert(QStringLiteral("sale"), 1.0, QStringLiteral("d")),
                 u);
         },
         false},
        {"expenses",
         [&](const auto& u) {
             return with(ExpensesCompanion::insert(QStringLiteral("e"), 1.0), u);
         },
         false},
        {"recurring_expenses",
         [&](const auto& u) {
             return with(RecurringExpensesCompanion::insert(QStringLiteral("r"), 1.0), u);
         },
         false},
        {"warranties",
         [&](const auto& u) {
             return with(WarrantiesCompanion::insert(next(), QStringLiteral("days"), 0), u);
         },
         false},
        {"warranty_claims",
         [&](const auto& u) {
             return with(WarrantyClaimsCompanion::insert(next(), warranty, QStringLiteral("d")), u);
         },
         false},
    };
    static const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const UuidCase& c : cases) {
        auto stored = [&](qint64 rowid) {
            return sql().scalar(QStringLiteral("SELECT sync_uuid FROM \"%1\" WHERE rowid = ?")
                                    .arg(QLatin1String(c.table)),
                                {rowid});
        };
        const QVariant first = stored(c.insert(Value<OptionalText>::absent()));
        const QVariant second = stored(c.insert(Value<OptionalText>::absent()));
        if (c.clientDefault) {
            EXPECT_EQ(first.toString().size(), 36) << c.table;
            EXPECT_TRUE(v4.match(first.toString()).hasMatch())
                << c.table << ": " << qPrintable(first.toString());
            EXPECT_NE(first.toString(), second.toString()) << c.table;
        } else {
            EXPECT_TRUE(first.isNull()) << c.table;
        }
        // A present null stays null and a given text is kept, with or without the default.
        EXPECT_TRUE(stored(c.insert(OptionalText())).isNull()) << c.table;
        EXPECT_EQ(stored(c.insert(OptionalText(QStringLiteral("given-uuid")))).toString(),
                  QStringLiteral("given-uuid"))
            << c.table;
    }
}

TEST_F(CatalogueSalesTablesTest, UpdatesAndReplacementsNeverApplyTheUuidDefault)
{
    const qint64 product = addProduct();
    const qint64 id = insertRow(
        sql(), ProductVariantsCompanion::insert(product, QStringLiteral("Moyen"), 10.0));
    const std::optional<QString> original = read<ProductVariant>(id).syncUuid;
    ASSERT_TRUE(original);
    ProductVariantsCompanion price;
    price.price = 11.0;
    EXPECT_EQ(updateRows(sql(), price, QStringLiteral("id = ?"), {id}), 1);
    EXPECT_EQ(read<ProductVariant>(id).syncUuid, original);
    ProductVariantsCompanion whole = ProductVariantsCompanion::insert(
        product, QStringLiteral("Moyen+"), 12.0);
    whole.id = id;
    EXPECT_TRUE(replaceRow(sql(), whole));
    const ProductVariant replaced = read<ProductVariant>(id);
    EXPECT_EQ(replaced.name, QStringLiteral("Moyen+"));
    EXPECT_EQ(replaced.syncUuid, original);
}

// --- stored values read back ---------------------------------------------------------------

TEST_F(CatalogueSalesTablesTest, RowsRoundTripNullsBooleansBytesAndArabicText)
{
    ProductsCompanion entry = ProductsCompanion::insert(QStringLiteral("خبز بالزيتون"), 3.5);
    entry.imageBytes = std::optional<QByteArray>(QByteArray("\x89PNG\0\x01\xff", 7));
    entry.sellByWeight = true;
    entry.isHalal = false;
    entry.unit = OptionalText(QStringLiteral("100g"));
    entry.expirationDate = std::optional<qint64>(1767225599);
    const Product product = read<Product>(insertRow(sql(), entry));
    EXPECT_EQ(product.name, QStringLiteral("خبز بالزيتون"));
    EXPECT_EQ(product.imageBytes, QByteArray("\x89PNG\0\x01\xff", 7));
    EXPECT_TRUE(product.sellByWeight);
    EXPECT_FALSE(product.isHalal);
    EXPECT_EQ(product.expirationDate, 1767225599);
    EXPECT_EQ(product.originalImageBytes, std::nullopt);
    // The stored row equals what the value set gave, every other column at its default.
    EXPECT_EQ(read<Product>(product.id), product);
    EXPECT_EQ(qHash(read<Product>(product.id)), qHash(product));

    // Writers outside the value sets: a real in an integer column, digits in text.
    const qint64 order = addOrder(QStringLiteral("INV-R"));
    const qint64 line = addLine(order);
    sql().execute(
        QStringLiteral(
            "UPDATE order_items SET quantity = 2.9, refunded_quantity = '1', weight_kg = 0.25, "
            "unit_code = 'g' WHERE id = ?"),
        {line});
    const OrderItem item = read<OrderItem>(line);
    EXPECT_EQ(item.quantity, 2);
    EXPECT_EQ(item.refundedQuantity, 1);
    EXPECT_EQ(item.weightKg, 0.25);
    EXPECT_EQ(item.unitCode, QStringLiteral("g"));
    EXPECT_EQ(item.batchId, std::nullopt);

    // A boolean outside 0 and 1 is refused by its CHECK.
    EXPECT_THROW(
        sql().execute(QStringLiteral("UPDATE order_items SET sold = 2 WHERE id = ?"), {line}),
        SqlError);
    EXPECT_THROW(sql().execute(QStringLiteral("UPDATE products SET is_halal = -1 WHERE id = ?"),
                               {product.id}),
                 SqlError);
    // A NULL in a NOT NULL column is refused by SQL too.
    insertRow(sql(), CustomersCompanion::insert(QStringLiteral("Youssef")));
    EXPECT_THROW(sql().execute(QStringLiteral("UPDATE customers SET price_level = NULL")),
                 SqlError);

    sql().execute(QStringLiteral("UPDATE orders SET created_at = 86400 WHERE id = ?"), {order});
    const QJsonObject json = jsonObject(read<Order>(order).toJson());
    EXPECT_EQ(json.value(QStringLiteral("createdAt")).toInteger(), 86400000);
    EXPECT_TRUE(json.value(QStringLiteral("branchId")).isNull());
    EXPECT_EQ(json.size(), 27);
    EXPECT_TRUE(read<Order>(order).toString().endsWith(QStringLiteral(", branchId: null)")));

    // An unverified closure and one verified with nothing received are different rows.
    const qint64 closure = insertRow(sql(),
                                     CashClosuresCompanion::insert(QStringLiteral("CL-V"), 0, 1));
    const CashClosure unverified = read<CashClosure>(closure);
    CashClosuresCompanion verify;
    verify.ownerVerifiedCash = std::optional<double>(0.0);
    updateRows(sql(), verify, QStringLiteral("id = ?"), {closure});
    const CashClosure verified = read<CashClosure>(closure);
    EXPECT_EQ(verified.ownerVerifiedCash, 0.0);
    EXPECT_NE(verified, unverified);
    EXPECT_TRUE(
        jsonObject(unverified.toJson()).value(QStringLiteral("ownerVerifiedCash")).isNull());

    // A weekly template keeps its negative interval as given.
    RecurringExpensesCompanion weekly = RecurringExpensesCompanion::insert(
        QStringLiteral("Nettoyage"), 150.0);
    weekly.intervalMonths = -7;
    weekly.dayOfMonth = 45;
    const RecurringExpense stored = read<RecurringExpense>(insertRow(sql(), weekly));
    EXPECT_EQ(stored.intervalMonths, -7);
    EXPECT_EQ(stored.dayOfMonth, 45);
}

TEST_F(CatalogueSalesTablesTest, RefusedWriteNamesEveryFailedColumnAndWritesNothing)
{
    ProductsCompanion entry;
    entry.name = QString();
    try {
        insertRow(sql(), entry);
        FAIL() << "a product without price and with an empty name must be refused";
    } catch (const InvalidDataError& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Sorry, ProductsCompanion cannot be used for that because: \n")));
        EXPECT_TRUE(e.message().endsWith(
            QStringLiteral(" cannot be used for that because: \n"
                           "• name: Must at least be 1 characters long.\n"
                           "• price: This value was required, but isn't present\n")));
    }
    EXPECT_THROW(
        insertRow(sql(), CurrenciesCompanion::insert(QStringLiteral("MADX"), QStringLiteral("n"),
                                                     QStringLiteral("n"), QStringLiteral("s"))),
        InvalidDataError);
    EXPECT_EQ(count("products") + count("currencies"), 0);
}

} // namespace
} // namespace varnek
