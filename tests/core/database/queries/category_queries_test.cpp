// Categories on a real store file: the owner's custom order over the name order, the
// lookups that skip deleted rows, soft deletes, and the removal of the starter categories.
#include <gtest/gtest.h>

#include "core/database/queries/category_queries.h"
#include "core/database/schema_creation.h"
#include "core/database/table_ops.h"
#include "core/database/tables/products_table.h"
#include "platform/clock.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

struct Cat
{
    QString name;
    std::optional<qint64> id = std::nullopt;
    std::optional<qint64> parent = std::nullopt;
    bool deleted = false;
};

QStringList namesOf(const std::vector<Category>& rows)
{
    QStringList names;
    for (const Category& row : rows)
        names.append(row.name);
    return names;
}

class CategoryQueriesTest : public ::testing::Test
{
protected:
    void TearDown() override { QCoro::waitFor(db.close()); }

    qint64 add(const Cat& cat)
    {
        return QCoro::waitFor(db.write(
            [cat](SqlConnection& c) {
                CategoriesCompanion values = CategoriesCompanion::insert(cat.name);
                if (cat.id)
                    values.id = *cat.id;
                values.parentId = cat.parent;
                if (cat.deleted)
                    values.deletedAt = std::optional<qint64>(1700000000);
                return insertRow(c, values);
            },
            {QStringLiteral("categories")}));
    }
    void addProduct(qint64 categoryId, bool deleted = false)
    {
        QCoro::waitFor(db.write([categoryId, deleted](SqlConnection& c) {
            ProductsCompanion p = ProductsCompanion::insert(QStringLiteral("Produit"), 5.0);
            p.categoryId = std::optional<qint64>(categoryId);
            if (deleted)
                p.deletedAt = std::optional<qint64>(1700000000);
            return insertRow(c, p);
        }));
    }
    QStringList listed() { return namesOf(QCoro::waitFor(queries.getAllCategories())); }
    Category stored(qint64 id)
    {
        return *QCoro::waitFor(db.read([id](SqlConnection& c) {
            return selectFirst<Category>(c, QStringLiteral("SELECT * FROM categories WHERE id = ?"),
                                         {id});
        }));
    }

    testing::TempFolders folders;
    AppDatabase db{QStringLiteral("categories.db"), storeSchemaHooks()};
    CategoryQueries queries{db};
};

TEST_F(CategoryQueriesTest, NamesOrderCaseSensitivelyUntilTheOwnerPlacesSome)
{
    for (const char* name : {"cherry", "Banana", "apple", "Dattes"})
        add({QString::fromLatin1(name)});
    add({QStringLiteral("Ancienne"), std::nullopt, std::nullopt, /*deleted=*/true});

    // Plain text comparison: capitals first.
    EXPECT_EQ(listed(), (QStringList{"Banana", "Dattes", "apple", "cherry"}));

    // Only some placed: they come first by position, the rest by name without case.
    const auto all = QCoro::waitFor(queries.getAllCategories());
    const qint64 cherry = all[3].id;
    const qint64 dattes = all[1].id;
    QCoro::waitFor(queries.saveCategorySortOrder({cherry, dattes}));
    EXPECT_EQ(listed(), (QStringList{"cherry", "Dattes", "apple", "Banana"}));
    EXPECT_EQ(QCoro::waitFor(queries.getCategorySortOrderMap()),
              (CategorySortOrderMap{{cherry, 0}, {dattes, 1}}));

    // An entry of a deleted category stays in the table and changes nothing.
    const qint64 gone = add({QStringLiteral("Zeste")});
    QCoro::waitFor(queries.saveCategorySortOrder({gone}));
    EXPECT_EQ(QCoro::waitFor(queries.deleteCategoryRow(gone)), 1);
    EXPECT_EQ(listed(), (QStringList{"cherry", "Dattes", "apple", "Banana"}));
}

TEST_F(CategoryQueriesTest, ALaterShorterSaveMovesOnlyTheIdsItNames)
{
    add({QStringLiteral("Neuf"), 9});
    add({QStringLiteral("Cinq"), 5});
    add({QStringLiteral("Douze"), 12});
    add({QStringLiteral("Autre"), 20});

    QCoro::waitFor(queries.saveCategorySortOrder({12, 5, 9}));
    EXPECT_EQ(QCoro::waitFor(queries.getCategorySortOrderMap()),
              (CategorySortOrderMap{{12, 0}, {5, 1}, {9, 2}}));
    EXPECT_EQ(listed(), (QStringList{"Douze", "Cinq", "Neuf", "Autre"}));

    QCoro::waitFor(queries.saveCategorySortOrder({5}));
    EXPECT_EQ(QCoro::waitFor(queries.getCategorySortOrderMap()),
              (CategorySortOrderMap{{12, 0}, {5, 0}, {9, 2}}));
    // 12 and 5 share position 0 and fall back to their names.
    EXPECT_EQ(listed(), (QStringList{"Cinq", "Douze", "Neuf", "Autre"}));

    QCoro::waitFor(queries.resetCategorySortOrder());
    EXPECT_TRUE(QCoro::waitFor(queries.getCategorySortOrderMap()).isEmpty());
    EXPECT_EQ(listed(), (QStringList{"Autre", "Cinq", "Douze", "Neuf"}));
}

TEST_F(CategoryQueriesTest, TheSortAppliesToFewRowsAndTiesAsDocumented)
{
    auto cat = [](qint64 id, const char* name) {
        Category c;
        c.id = id;
        c.name = QString::fromUtf8(name);
        return c;
    };
    struct Case
    {
        const char* what;
        std::vector<Category> byName;
        CategorySortOrderMap order;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"one row stays", {cat(1, "b")}, {{1, 3}}, {"b"}},
        {"empty order keeps the query's order", {cat(1, "B"), cat(2, "a")}, {}, {"B", "a"}},
        {"unpositioned after a placed one whatever the name",
         {cat(1, "A"), cat(2, "z")},
         {{2, 40}},
         {"z", "A"}},
        {"ties compare lower-cased names",
         {cat(1, "B"), cat(2, "a"), cat(3, "C")},
         {{3, 0}},
         {"C", "a", "B"}},
        {"accented letters go by code unit",
         {cat(1, "Éclair"), cat(2, "eau"), cat(3, "Zoo")},
         {{9, 0}},
         {"eau", "Zoo", "Éclair"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(namesOf(CategoryQueries::sortForDisplay(c.byName, c.order)), c.expected);
    }
}

TEST_F(CategoryQueriesTest, WatchersHearOfRowChangesAndOfTheOrder)
{
    add({QStringLiteral("Beta")});
    const qint64 alpha = add({QStringLiteral("Alpha")});
    std::vector<QStringList> seen;
    auto watch = queries.watchCategories(StreamListener<std::vector<Category>>{
        [&](std::vector<Category> rows) { seen.push_back(namesOf(rows)); }});
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen.back(), (QStringList{"Alpha", "Beta"}));

    const qint64 beta = QCoro::waitFor(queries.getAllCategories()).at(1).id;
    QCoro::waitFor(queries.saveCategorySortOrder({beta, alpha}));
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.back(), (QStringList{"Beta", "Alpha"}));

    QCoro::waitFor(queries.addCategory(CategoriesCompanion::insert(QStringLiteral("Gamma"))));
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen.back(), (QStringList{"Beta", "Alpha", "Gamma"}));

    QCoro::waitFor(queries.resetCategorySortOrder());
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen.back(), (QStringList{"Alpha", "Beta", "Gamma"}));
    watch->cancel();
}

TEST_F(CategoryQueriesTest, LookupsSkipDeletedRowsWhileDeletesStampAgain)
{
    FixedClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::LocalTime));
    ScopedClock pinned(clock);
    const qint64 parent = add({QStringLiteral("Boissons")});
    const qint64 child = add({QStringLiteral("Jus"), std::nullopt, parent});
    add({QStringLiteral("Sodas"), std::nullopt, parent, /*deleted=*/true});
    addProduct(child);
    addProduct(child);
    addProduct(child, /*deleted=*/true);

    EXPECT_EQ(QCoro::waitFor(queries.subCategoryCount(parent)), 1);
    EXPECT_EQ(QCoro::waitFor(queries.productCountForCategory(child)), 2);
    EXPECT_EQ(QCoro::waitFor(queries.productCountForCategory(parent)), 0);
    ASSERT_TRUE(QCoro::waitFor(queries.getCategoryById(child)).has_value());

    EXPECT_EQ(QCoro::waitFor(queries.deleteCategoryRow(child)), 1);
    const qint64 first = clock.nowSeconds();
    EXPECT_EQ(stored(child).deletedAt, first);
    EXPECT_EQ(stored(child).updatedAtSync, first);
    EXPECT_FALSE(QCoro::waitFor(queries.getCategoryById(child)).has_value());
    EXPECT_EQ(QCoro::waitFor(queries.subCategoryCount(parent)), 0);
    // The products are left alone.
    EXPECT_EQ(QCoro::waitFor(queries.productCountForCategory(child)), 2);

    clock.advanceMs(60000);
    EXPECT_EQ(QCoro::waitFor(queries.deleteCategoryRow(child)), 1);
    EXPECT_EQ(stored(child).deletedAt, first + 60);
    EXPECT_EQ(stored(child).updatedAtSync, first + 60);
    EXPECT_EQ(QCoro::waitFor(queries.deleteCategoryRow(999)), 0);
}

TEST_F(CategoryQueriesTest, WritesStampTheChangeTimeAndKeepWhatTheyDoNotCarry)
{
    FixedClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::LocalTime));
    ScopedClock pinned(clock);
    CategoriesCompanion values = CategoriesCompanion::insert(QStringLiteral("Épices"));
    values.color = QStringLiteral("#00AA55");
    values.updatedAtSync = std::optional<qint64>(5); // the write stamps its own time
    // With a sync id given, the file's own stamping triggers leave the change time alone.
    values.syncUuid = std::optional<QString>(
        QStringLiteral("c0ffee00-0000-4000-8000-000000000001"));
    const qint64 id = QCoro::waitFor(queries.addCategory(values));
    EXPECT_EQ(stored(id).updatedAtSync, clock.nowSeconds());
    EXPECT_EQ(stored(id).color, QStringLiteral("#00AA55"));

    clock.advanceMs(3600 * 1000);
    CategoriesCompanion rename = CategoriesCompanion::insert(QStringLiteral("Épices du monde"));
    rename.id = id;
    EXPECT_TRUE(QCoro::waitFor(queries.updateCategoryRow(rename)));
    const Category after = stored(id);
    EXPECT_EQ(after.name, QStringLiteral("Épices du monde"));
    EXPECT_EQ(after.color, QStringLiteral("#00AA55"));
    EXPECT_EQ(after.updatedAtSync, clock.nowSeconds());

    // Like an insert, a replacement must carry the name; and it needs the id.
    CategoriesCompanion nameless;
    nameless.id = id;
    nameless.color = QStringLiteral("#FFFFFF");
    EXPECT_FALSE(testing::errorOf(queries.updateCategoryRow(nameless)).isEmpty());
    EXPECT_FALSE(testing::errorOf(
                     queries.updateCategoryRow(CategoriesCompanion::insert(QStringLiteral("X"))))
                     .isEmpty());
    EXPECT_EQ(stored(id).color, QStringLiteral("#00AA55"));

    rename.id = qint64(4242);
    EXPECT_FALSE(QCoro::waitFor(queries.updateCategoryRow(rename)));
}

TEST_F(CategoryQueriesTest, StarterCategoriesGoOnlyOnceTheShopHasItsOwnAndOnlyWhenEmpty)
{
    FixedClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::LocalTime));
    ScopedClock pinned(clock);
    const qint64 general = add({QStringLiteral("General")});
    const qint64 food = add({QStringLiteral("Food")});
    add({QStringLiteral("Beverages"), std::nullopt, std::nullopt, /*deleted=*/true});
    add({QStringLiteral("Local"), std::nullopt, general, /*deleted=*/true});
    addProduct(general);

    // The starters are all the shop has (deleted rows and children do not count).
    EXPECT_TRUE(QCoro::waitFor(queries.cleanupDefaultSeedCategories()).empty());
    EXPECT_EQ(listed(), (QStringList{"Food", "General"}));

    // A lower-case "general" is the shop's own, as is "Drinks"; a starter name below a
    // parent is not a root.
    const qint64 lower = add({QStringLiteral("general")});
    const qint64 beverages = add({QStringLiteral("Beverages")});
    add({QStringLiteral("Sirops"), std::nullopt, beverages});
    add({QStringLiteral("Drinks")});
    add({QStringLiteral("Food"), std::nullopt, lower});
    const qint64 emptyFood = add({QStringLiteral("Food")});
    addProduct(emptyFood, /*deleted=*/true);

    const auto removed = QCoro::waitFor(queries.cleanupDefaultSeedCategories());
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].id, food);
    EXPECT_EQ(removed[1].id, emptyFood);
    for (const Category& row : removed) {
        EXPECT_EQ(row.name, QStringLiteral("Food"));
        EXPECT_EQ(row.deletedAt, clock.nowSeconds());
        EXPECT_EQ(row.updatedAtSync, clock.nowSeconds());
    }
    EXPECT_EQ(listed(),
              (QStringList{"Beverages", "Drinks", "Food", "General", "Sirops", "general"}));
    EXPECT_TRUE(QCoro::waitFor(queries.cleanupDefaultSeedCategories()).empty());
}

TEST_F(CategoryQueriesTest, ABrokenOrderTableLosesOnlyTheOrder)
{
    add({QStringLiteral("b")});
    add({QStringLiteral("A")});
    // A table of that name without the expected column cannot be read.
    QCoro::waitFor(db.execute(
        QStringLiteral("CREATE TABLE category_sort_order (category_id INTEGER PRIMARY KEY)")));
    EXPECT_TRUE(QCoro::waitFor(queries.getCategorySortOrderMap()).isEmpty());
    EXPECT_EQ(listed(), (QStringList{"A", "b"}));
    // Saving into it fails and says so.
    EXPECT_FALSE(testing::errorOf(queries.saveCategorySortOrder({1})).isEmpty());
}

TEST_F(CategoryQueriesTest, AFailedSaveLeavesNoPartOfTheNewOrder)
{
    add({QStringLiteral("Un"), 1});
    add({QStringLiteral("Deux"), 2});
    QCoro::waitFor(queries.saveCategorySortOrder({2, 1}));
    // A trigger refuses the second position of the next save.
    QCoro::waitFor(db.execute(QStringLiteral(
        "CREATE TRIGGER refuse_second BEFORE UPDATE ON category_sort_order WHEN NEW.sort_order = 1 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    EXPECT_FALSE(testing::errorOf(queries.saveCategorySortOrder({1, 2})).isEmpty());
    EXPECT_EQ(QCoro::waitFor(queries.getCategorySortOrderMap()),
              (CategorySortOrderMap{{2, 0}, {1, 1}}));
}

TEST_F(CategoryQueriesTest, AFailedCreationOfTheOrderTableIsTriedAgainAtTheNextUse)
{
    add({QStringLiteral("b"), 1});
    add({QStringLiteral("A"), 2});
    // An index holding the table's name makes the creation fail.
    QCoro::waitFor(
        db.execute(QStringLiteral("CREATE INDEX category_sort_order ON categories (name)")));
    EXPECT_TRUE(QCoro::waitFor(queries.getCategorySortOrderMap()).isEmpty());
    EXPECT_EQ(listed(), (QStringList{"A", "b"}));
    EXPECT_FALSE(testing::errorOf(queries.saveCategorySortOrder({1, 2})).isEmpty());
    EXPECT_FALSE(testing::errorOf(queries.resetCategorySortOrder()).isEmpty());

    QCoro::waitFor(db.execute(QStringLiteral("DROP INDEX category_sort_order")));
    testing::rethrowFailure(queries.saveCategorySortOrder({1, 2}));
    EXPECT_EQ(listed(), (QStringList{"b", "A"}));
}

TEST_F(CategoryQueriesTest, TheHandleMakesTheOrderTableOnceAndEachStoreFileGetsItsOwn)
{
    add({QStringLiteral("Un"), 1});
    QCoro::waitFor(queries.saveCategorySortOrder({1}));
    // A second query object over the same handle knows the table is there: it does not
    // make it again behind a table dropped by hand.
    QCoro::waitFor(db.execute(QStringLiteral("DROP TABLE category_sort_order")));
    CategoryQueries again(db);
    EXPECT_FALSE(testing::errorOf(again.saveCategorySortOrder({1})).isEmpty());
    EXPECT_TRUE(QCoro::waitFor(again.getCategorySortOrderMap()).isEmpty());

    // Another store file opened later in the same process gets its table made.
    AppDatabase other(QStringLiteral("second-store.db"), storeSchemaHooks());
    CategoryQueries otherQueries(other);
    QCoro::waitFor(
        other.execute(QStringLiteral("INSERT INTO categories (id, name) VALUES (7, 'Sept')")));
    testing::rethrowFailure(otherQueries.saveCategorySortOrder({7}));
    EXPECT_EQ(QCoro::waitFor(otherQueries.getCategorySortOrderMap()),
              (CategorySortOrderMap{{7, 0}}));
    QCoro::waitFor(other.close());
}

} // namespace
} // namespace varnek
