#include <gtest/gtest.h>

#include "support/scratch_database.h"

namespace varnek {
namespace {

TEST(SqlConnectionTest, CachedSelectSeesAColumnAddedSinceItWasPrepared)
{
    testing::ScratchDatabase db;
    SqlConnection& c = db.connection();
    c.executeScript(QStringLiteral(
        "CREATE TABLE notes (id INTEGER PRIMARY KEY); INSERT INTO notes DEFAULT VALUES;"));
    EXPECT_EQ(c.select(QStringLiteral("SELECT * FROM notes")).columns, QStringList{"id"});
    c.execute(QStringLiteral("ALTER TABLE notes ADD COLUMN body TEXT DEFAULT 'x'"));
    const SqlRows after = c.select(QStringLiteral("SELECT * FROM notes"));
    EXPECT_EQ(after.columns, (QStringList{"id", "body"}));
    ASSERT_EQ(after.rows.size(), 1u);
    EXPECT_EQ(after.rows[0].size(), 2);
    EXPECT_EQ(after.value(0, QStringLiteral("body")).toString(), QStringLiteral("x"));
}

TEST(SqlConnectionTest, TheSameStatementCanRunInsideItself)
{
    testing::ScratchDatabase db;
    SqlConnection& c = db.connection();
    c.executeScript(QStringLiteral("CREATE TABLE n (v INTEGER); INSERT INTO n VALUES (1), (2);"));
    const QString sql = QStringLiteral("SELECT v FROM n ORDER BY v");
    QStringList pairs;
    c.query(sql, {}, [&](const SqlCursor& outer) {
        const qint64 v = outer.int64(0);
        c.query(sql, {}, [&](const SqlCursor& inner) {
            pairs.append(QStringLiteral("%1%2").arg(v).arg(inner.int64(0)));
        });
    });
    EXPECT_EQ(pairs, (QStringList{"11", "12", "21", "22"}));
    EXPECT_THROW(c.execute(QStringLiteral("SELECT ?"), {}),
                 SqlError); // a missing argument is refused
}

} // namespace
} // namespace varnek
