#include "core/database/queries/category_queries.h"

#include <QPointer>
#include <QVariant>

#include <algorithm>

#include "core/database/table_ops.h"
#include "platform/clock.h"

namespace varnek {

namespace {

const QString kCategories = QStringLiteral("categories");

// Kept on the handle itself: the memory belongs to one store file, so a second store
// opened later in the same process still gets its own order table, and every query
// object made over the same handle shares it.
const char* const kSortTableMadeProperty = "varnekCategorySortOrderMade";

const QString kCreateSortTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS category_sort_order (category_id INTEGER PRIMARY KEY, "
    "sort_order INTEGER NOT NULL DEFAULT 0)");
const QString kUpsertPosition = QStringLiteral(
    "INSERT INTO category_sort_order (category_id, sort_order) VALUES (?, ?) "
    "ON CONFLICT(category_id) DO UPDATE SET sort_order = excluded.sort_order");

const QStringList kStarterNames = {QStringLiteral("General"), QStringLiteral("Food"),
                                   QStringLiteral("Beverages")};

// The handle may be closed and gone while a step was awaited.
AppDatabase& handleOf(const QPointer<AppDatabase>& db)
{
    if (!db)
        throw SqlError(QStringLiteral("the database handle is gone"));
    return *db;
}

int countOf(SqlConnection& connection, const QString& sql, qint64 id)
{
    return connection.scalar(sql, {id}).toInt();
}

// Makes the order table through the writer the first time this handle needs it. Throws
// when it cannot; the memory is kept only after a success, so the next use tries again.
QCoro::Task<> ensureSortTable(QPointer<AppDatabase> db)
{
    if (handleOf(db).property(kSortTableMadeProperty).toBool())
        co_return;
    auto made = db->write(
        [](SqlConnection& c) { CategoryQueries::createCategorySortOrderTable(c); });
    co_await std::move(made);
    if (db)
        db->setProperty(kSortTableMadeProperty, true);
}

QCoro::Task<std::vector<Category>> allCategories(QPointer<AppDatabase> db)
{
    try {
        auto made = ensureSortTable(db);
        co_await std::move(made);
    } catch (const std::exception&) {
        // Without the order table the list only loses the owner's order; the read below
        // sees an empty order then.
    }
    auto rows = handleOf(db).read(
        [](SqlConnection& c) { return CategoryQueries::getAllCategories(c); });
    co_return co_await std::move(rows);
}

QCoro::Task<CategorySortOrderMap> sortOrderMap(QPointer<AppDatabase> db)
{
    try {
        auto made = ensureSortTable(db);
        co_await std::move(made);
        auto map = handleOf(db).read(
            [](SqlConnection& c) { return CategoryQueries::getCategorySortOrderMap(c); });
        co_return co_await std::move(map);
    } catch (const std::exception&) {
        co_return CategorySortOrderMap{};
    }
}

QCoro::Task<> saveOrder(QPointer<AppDatabase> db, QList<qint64> ids)
{
    auto made = ensureSortTable(db);
    co_await std::move(made);
    // The categories' watchers hear of it only once the whole order is committed.
    auto saved = handleOf(db).transaction([ids = std::move(ids)](Transaction& tx) {
        CategoryQueries::saveCategorySortOrder(tx.connection(), ids);
        tx.markChanged({kCategories});
    });
    co_await std::move(saved);
}

QCoro::Task<> resetOrder(QPointer<AppDatabase> db)
{
    auto made = ensureSortTable(db);
    co_await std::move(made);
    auto reset = handleOf(db).write(
        [](SqlConnection& c) { CategoryQueries::resetCategorySortOrder(c); }, {kCategories});
    co_await std::move(reset);
}

} // namespace

CategoryQueries::CategoryQueries(AppDatabase& db) : m_db(&db) {}

void CategoryQueries::createCategorySortOrderTable(SqlConnection& connection)
{
    connection.execute(kCreateSortTable);
}

std::vector<Category> CategoryQueries::sortForDisplay(std::vector<Category> byName,
                                                      const CategorySortOrderMap& order)
{
    if (byName.size() < 2 || order.isEmpty())
        return byName;
    struct Keyed
    {
        int position;
        QString lowerName;
        Category* row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(byName.size());
    for (Category& row : byName)
        keyed.push_back({order.value(row.id, unpositioned), row.name.toLower(), &row});
    // QString's own comparison goes by UTF-16 code unit, one character after the other.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.position != b.position)
            return a.position < b.position;
        return a.lowerName < b.lowerName;
    });
    std::vector<Category> sorted;
    sorted.reserve(byName.size());
    for (Keyed& k : keyed)
        sorted.push_back(std::move(*k.row));
    return sorted;
}

std::vector<Category> CategoryQueries::getAllCategories(SqlConnection& connection)
{
    auto byName = selectRows<Category>(
        connection,
        QStringLiteral("SELECT * FROM categories WHERE deleted_at IS NULL ORDER BY name ASC"));
    if (byName.size() < 2)
        return byName;
    return sortForDisplay(std::move(byName), getCategorySortOrderMap(connection));
}

std::optional<Category> CategoryQueries::getCategoryById(SqlConnection& connection, qint64 id)
{
    return selectFirst<Category>(
        connection, QStringLiteral("SELECT * FROM categories WHERE id = ? AND deleted_at IS NULL"),
        {id});
}

qint64 CategoryQueries::addCategory(SqlConnection& connection, CategoriesCompanion values)
{
    values.updatedAtSync = std::optional<qint64>(Clock::current().nowSeconds());
    return insertRow(connection, values);
}

bool CategoryQueries::updateCategoryRow(SqlConnection& connection, CategoriesCompanion values)
{
    values.updatedAtSync = std::optional<qint64>(Clock::current().nowSeconds());
    return replaceRow(connection, values);
}

int CategoryQueries::deleteCategoryRow(SqlConnection& connection, qint64 id)
{
    const qint64 now = Clock::current().nowSeconds();
    return connection.execute(
        QStringLiteral("UPDATE categories SET deleted_at = ?, updated_at_sync = ? WHERE id = ?"),
        {now, now, id});
}

int CategoryQueries::subCategoryCount(SqlConnection& connection, qint64 id)
{
    return countOf(
        connection,
        QStringLiteral(
            "SELECT COUNT(*) FROM categories WHERE parent_id = ? AND deleted_at IS NULL"),
        id);
}

int CategoryQueries::productCountForCategory(SqlConnection& connection, qint64 id)
{
    return countOf(
        connection,
        QStringLiteral(
            "SELECT COUNT(*) FROM products WHERE category_id = ? AND deleted_at IS NULL"),
        id);
}

CategorySortOrderMap CategoryQueries::getCategorySortOrderMap(SqlConnection& connection)
{
    CategorySortOrderMap map;
    try {
        connection.query(
            QStringLiteral("SELECT category_id, sort_order FROM category_sort_order"), {},
            [&map](const SqlCursor& cursor) { map.insert(cursor.int64(0), int(cursor.int64(1))); });
    } catch (const std::exception&) {
        // A missing or broken order table costs the owner's order only, never the list.
        return {};
    }
    return map;
}

void CategoryQueries::saveCategorySortOrder(SqlConnection& connection, const QList<qint64>& ids)
{
    for (qsizetype i = 0; i < ids.size(); ++i)
        connection.execute(kUpsertPosition, {ids.at(i), qint64(i)});
}

void CategoryQueries::resetCategorySortOrder(SqlConnection& connection)
{
    connection.execute(QStringLiteral("DELETE FROM category_sort_order"));
}

std::vector<Category> CategoryQueries::cleanupDefaultSeedCategories(SqlConnection& connection)
{
    const auto roots = selectRows<Category>(
        connection,
        QStringLiteral(
            "SELECT * FROM categories WHERE parent_id IS NULL AND deleted_at IS NULL ORDER BY id"));
    const bool hasOwn = std::any_of(roots.begin(), roots.end(), [](const Category& c) {
        return !kStarterNames.contains(c.name);
    });
    // The starters stay while they are all the shop has.
    if (!hasOwn)
        return {};
    std::vector<Category> deleted;
    for (const Category& root : roots) {
        if (!kStarterNames.contains(root.name))
            continue;
        if (productCountForCategory(connection, root.id) != 0
            || subCategoryCount(connection, root.id) != 0)
            continue;
        deleteCategoryRow(connection, root.id);
        if (auto back = selectFirst<Category>(
                connection, QStringLiteral("SELECT * FROM categories WHERE id = ?"), {root.id}))
            deleted.push_back(std::move(*back));
    }
    return deleted;
}

QCoro::Task<std::vector<Category>> CategoryQueries::getAllCategories()
{
    return allCategories(QPointer<AppDatabase>(m_db));
}

std::shared_ptr<Subscription> CategoryQueries::watchCategories(
    StreamListener<std::vector<Category>> listener)
{
    return m_db->watch(
        QStringList{kCategories}, [](SqlConnection& c) { return getAllCategories(c); },
        std::move(listener));
}

QCoro::Task<std::optional<Category>> CategoryQueries::getCategoryById(qint64 id)
{
    return m_db->read([id](SqlConnection& c) { return getCategoryById(c, id); });
}

QCoro::Task<qint64> CategoryQueries::addCategory(CategoriesCompanion values)
{
    return m_db->write(
        [values = std::move(values)](SqlConnection& c) { return addCategory(c, values); },
        {kCategories});
}

QCoro::Task<bool> CategoryQueries::updateCategoryRow(CategoriesCompanion values)
{
    return m_db->write(
        [values = std::move(values)](SqlConnection& c) { return updateCategoryRow(c, values); },
        {kCategories});
}

QCoro::Task<int> CategoryQueries::deleteCategoryRow(qint64 id)
{
    return m_db->write([id](SqlConnection& c) { return deleteCategoryRow(c, id); }, {kCategories});
}

QCoro::Task<int> CategoryQueries::subCategoryCount(qint64 id)
{
    return m_db->read([id](SqlConnection& c) { return subCategoryCount(c, id); });
}

QCoro::Task<int> CategoryQueries::productCountForCategory(qint64 id)
{
    return m_db->read([id](SqlConnection& c) { return productCountForCategory(c, id); });
}

QCoro::Task<CategorySortOrderMap> CategoryQueries::getCategorySortOrderMap()
{
    return sortOrderMap(QPointer<AppDatabase>(m_db));
}

QCoro::Task<> CategoryQueries::saveCategorySortOrder(QList<qint64> ids)
{
    return saveOrder(QPointer<AppDatabase>(m_db), std::move(ids));
}

QCoro::Task<> CategoryQueries::resetCategorySortOrder()
{
    return resetOrder(QPointer<AppDatabase>(m_db));
}

QCoro::Task<std::vector<Category>> CategoryQueries::cleanupDefaultSeedCategories()
{
    return m_db->transaction([](Transaction& tx) {
        auto deleted = cleanupDefaultSeedCategories(tx.connection());
        if (!deleted.empty())
            tx.markChanged({kCategories});
        return deleted;
    });
}

} // namespace varnek
