#include <gtest/gtest.h>

#include <QJsonObject>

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

// --- the tables as a whole ---------------------------------------------------------------

struct ColumnSqlCase
{
    const TableSchema& (*schema)();
    const char* column;
    const char* sql;
};

TEST(CatalogueSalesTablesSchemaTest, ReferencesAndUniqueNumbersAreWrittenExactly)
{
    const ColumnSqlCase cases[] = {
        {&Product::schema, "category_id",
         R"("category_id" INTEGER NULL REFERENCES categories (id))"},
        {&Product::schema, "supplier_id", R"("supplier_id" INTEGER NULL REFERENCES suppliers(id))"},
        {&Category::schema, "parent_id", R"("parent_id" INTEGER NULL REFERENCES categories(id))"},
        {&ProductBarcode::schema, "product_id",
         R"("product_id" INTEGER NOT NULL REFERENCES products (id) ON DELETE CASCADE)"},
        {&ProductVariant::schema, "product_id",
         R"("product_id" INTEGER NOT NULL REFERENCES products(id))"},
        {&ProductAddon::schema, "addon_id", R"("addon_id" INTEGER NOT NULL REFERENCES addons(id))"},
        {&IngredientMovement::schema, "ingredient_id",
         R"("ingredient_id" INTEGER NOT NULL REFERENCES ingredients(id))"},
        {&RecipeItem::schema, "product_id",
         R"("product_id" INTEGER NOT NULL REFERENCES products(id))"},
        {&Order::schema, "invoice_number", R"("invoice_number" TEXT NOT NULL UNIQUE)"},
        {&Order::schema, "customer_id", R"("customer_id" INTEGER NULL REFERENCES customers (id))"},
        {&Order::schema, "converted_from_order_id",
         R"("converted_from_order_id" INTEGER NULL REFERENCES orders(id))"},
        {&Order::schema, "branch_id", R"("branch_id" INTEGER NULL REFERENCES branches(id))"},
        {&OrderItem::schema, "order_id", R"("order_id" INTEGER NOT NULL REFERENCES orders (id))"},
        {&OrderItem::schema, "product_id", R"("product_id" INTEGER NULL REFERENCES products(id))"},
        {&OrderItem::schema, "batch_id",
         R"("batch_id" INTEGER NULL REFERENCES product_batches (id))"},
        {&WalletEntry::schema, "related_order_id",
         R"("related_order_id" INTEGER NULL REFERENCES orders (id))"},
        {&WalletEntry::schema, "related_expense_id",
         R"("related_expense_id" INTEGER NULL REFERENCES expenses (id))"},
        {&Warranty::schema, "warranty_number", R"("warranty_number" TEXT NOT NULL UNIQUE)"},
        {&Warranty::schema, "order_id", R"("order_id" INTEGER NULL REFERENCES orders(id))"},
        {&Warranty::schema, "order_item_id",
         R"("order_item_id" INTEGER NULL REFERENCES order_items(id))"},
        {&Warranty::schema, "product_id", R"("product_id" INTEGER NULL REFERENCES products (id))"},
        {&WarrantyClaim::schema, "warranty_id",
         R"("warranty_id" INTEGER NOT NULL REFERENCES warranties (id) ON DELETE CASCADE)"},
        {&WarrantyClaim::schema, "resolved_by_user_id",
         R"("resolved_by_user_id" INTEGER NULL REFERENCES users (id))"},
    };
    for (const ColumnSqlCase& c : cases)
        EXPECT_EQ(columnSql(c.schema(), c.column), QString::fromUtf8(c.sql))
            << c.schema().sqlName << "." << c.column;
}

// --- text-length bounds ------------------------------------------------------------------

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

TEST_F(CatalogueSalesTablesTest, SingleRowSettingsTablesKeepOneRowOne)
{
    insertRow(sql(), LoyaltySettingsCompanion{});
    insertRow(sql(), MerchantThresholdsCompanion{});

    // SQLite makes a single integer key the row id, which an omitted key takes from the
    // next row id rather than from the default: the writers give id 1, and a second row 1
    // is refused.
    LoyaltySettingsCompanion loyaltyRowOne;
    loyaltyRowOne.id = 1;
    EXPECT_THROW(insertRow(sql(), loyaltyRowOne), SqlError);
    MerchantThresholdsCompanion thresholdsRowOne;
    thresholdsRowOne.id = 1;
    EXPECT_THROW(insertRow(sql(), thresholdsRowOne), SqlError);

    MerchantThreshold expected = read<MerchantThreshold>(1);
    MerchantThresholdsCompanion cover;
    cover.coverDays = 0; // outside the settings page's range: the table takes it
    EXPECT_EQ(updateRows(sql(), cover, QStringLiteral("id = ?"), {1}), 1);
    expected.coverDays = 0;
    EXPECT_EQ(read<MerchantThreshold>(1), expected);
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
