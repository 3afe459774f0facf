#pragma once

// The product categories, the owner's own order of them and the removal of the starter
// categories once a shop has categories of its own. The custom order lives in the local
// table category_sort_order (never synced), made on first use; lists everywhere read the
// categories in that order, unpositioned ones after the positioned ones.

#include <QHash>
#include <QList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/tables/categories_table.h"

namespace varnek {

// Category id -> its position in the owner's order, 0 first.
using CategorySortOrderMap = QHash<qint64, int>;

class CategoryQueries
{
public:
    // The position of a category the owner never placed: after every placed one.
    static constexpr int unpositioned = 1 << 30;

    explicit CategoryQueries(AppDatabase& db);

    // Live categories in display order.
    QCoro::Task<std::vector<Category>> getAllCategories();
    // The same list now, after each change of `categories` and after each save or reset of
    // the custom order.
    std::shared_ptr<Subscription> watchCategories(StreamListener<std::vector<Category>> listener);
    // The live category with that id; a deleted one gives nothing.
    QCoro::Task<std::optional<Category>> getCategoryById(qint64 id);
    // Stamped with the current time as its change time; returns the new id.
    QCoro::Task<qint64> addCategory(CategoriesCompanion values);
    // Writes the columns the value set carries (required ones included) over the row with
    // its id, stamped now; the others keep their stored values. True when a row changed.
    QCoro::Task<bool> updateCategoryRow(CategoriesCompanion values);
    // Soft delete, deleted or not; the number of rows changed.
    QCoro::Task<int> deleteCategoryRow(qint64 id);
    QCoro::Task<int> subCategoryCount(qint64 id);
    QCoro::Task<int> productCountForCategory(qint64 id);

    // Every stored position; a missing or unreadable order table gives an empty map.
    QCoro::Task<CategorySortOrderMap> getCategorySortOrderMap();
    // Position i for the i-th id; positions of ids not in the list stay as they were.
    QCoro::Task<> saveCategorySortOrder(QList<qint64> ids);
    // Back to name order.
    QCoro::Task<> resetCategorySortOrder();
    // Soft-deletes the empty starter categories once the shop has a root category of its
    // own; returns the deleted rows as read back after the delete.
    QCoro::Task<std::vector<Category>> cleanupDefaultSeedCategories();

    // The same on one connection (a writer job or a transaction). None of these makes the
    // order table: the reads see an empty order without it, the writes need it made first.
    static std::vector<Category> getAllCategories(SqlConnection& connection);
    static std::optional<Category> getCategoryById(SqlConnection& connection, qint64 id);
    static qint64 addCategory(SqlConnection& connection, CategoriesCompanion values);
    static bool updateCategoryRow(SqlConnection& connection, CategoriesCompanion values);
    static int deleteCategoryRow(SqlConnection& connection, qint64 id);
    static int subCategoryCount(SqlConnection& connection, qint64 id);
    static int productCountForCategory(SqlConnection& connection, qint64 id);
    static CategorySortOrderMap getCategorySortOrderMap(SqlConnection& connection);
    static void saveCategorySortOrder(SqlConnection& connection, const QList<qint64>& ids);
    static void resetCategorySortOrder(SqlConnection& connection);
    static std::vector<Category> cleanupDefaultSeedCategories(SqlConnection& connection);

    // Makes the order table when it is missing; throws when it cannot.
    static void createCategorySortOrderTable(SqlConnection& connection);
    // Puts rows read in name order into display order.
    static std::vector<Category> sortForDisplay(std::vector<Category> byName,
                                                const CategorySortOrderMap& order);

private:
    AppDatabase* m_db;
};

} // namespace varnek
