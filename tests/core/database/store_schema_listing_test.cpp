// A fresh store file compared with a reviewed listing of the schema kept beside the tests
// (tests/resources/store_schema_v107.txt): the declarations are not the only witness of
// what a new file holds, so a change to them, to the generator or to the opening that
// alters a table, a column, a type, a default or an index shows up here as a difference.
//
// After a deliberate change, write the listing again by running this test with
// VARNEK_WRITE_SCHEMA_LISTING set to the listing's path, and review the difference before
// committing it.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "core/database/schema_creation.h"
#include "support/task_result.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

QString oneLine(QString sql)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return sql.replace(blanks, QStringLiteral(" ")).trimmed();
}

QString cell(const QVariant& value)
{
    return value.isValid() ? value.toString() : QStringLiteral("NULL");
}

// Every table in name order: its columns in order with type, nullability, default and key
// position, then its indexes (an index SQLite makes for a UNIQUE or key constraint by its
// columns, any other by its statement), then the triggers on it.
QStringList schemaListing(SqlConnection& c)
{
    QStringList out;
    const SqlRows tables = c.select(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
        "ORDER BY name"));
    for (const QVariantList& table : tables.rows) {
        const QString name = table.at(0).toString();
        out << QStringLiteral("table ") + name;
        const SqlRows columns = c.select(QStringLiteral("PRAGMA table_info(\"%1\")").arg(name));
        for (std::size_t i = 0; i < columns.size(); ++i) {
            QString line = QStringLiteral("  column ")
                           + columns.value(i, QStringLiteral("name")).toString() + QLatin1Char(' ')
                           + columns.value(i, QStringLiteral("type")).toString();
            if (columns.value(i, QStringLiteral("notnull")).toInt() == 1)
                line += QStringLiteral(" NOT NULL");
            const QVariant defaultValue = columns.value(i, QStringLiteral("dflt_value"));
            if (defaultValue.isValid())
                line += QStringLiteral(" DEFAULT ") + defaultValue.toString();
            if (const int key = columns.value(i, QStringLiteral("pk")).toInt(); key > 0)
                line += QStringLiteral(" KEY %1").arg(key);
            out << line;
        }
        const SqlRows indexes = c.select(
            QStringLiteral("SELECT l.name, l.\"unique\", m.sql FROM pragma_index_list(?) l LEFT "
                           "JOIN sqlite_master m ON m.type = 'index' AND m.name = l.name "
                           "ORDER BY l.name"),
            {name});
        for (const QVariantList& index : indexes.rows) {
            if (index.at(2).isValid()) {
                out << QStringLiteral("  index ") + oneLine(index.at(2).toString());
                continue;
            }
            QStringList keyColumns;
            for (const QVariantList& column :
                 c.select(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"),
                          {index.at(0)})
                     .rows)
                keyColumns << cell(column.at(0));
            out << QStringLiteral("  index (made by a constraint)%1 (%2)")
                       .arg(index.at(1).toInt() == 1 ? QStringLiteral(" UNIQUE") : QString(),
                            keyColumns.join(QStringLiteral(", ")));
        }
        for (const QVariantList& trigger :
             c.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND "
                                     "tbl_name = ? ORDER BY name"),
                      {name})
                 .rows)
            out << QStringLiteral("  trigger ") + trigger.at(0).toString();
    }
    return out;
}

QStringList reviewedListing()
{
    QFile file(QStringLiteral(":/tests/store_schema_v107.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

TEST(StoreSchemaListingTest, AFreshStoreHoldsTheReviewedSchema)
{
    testing::TempFolders folders;
    {
        AppDatabase db(QString(), storeSchemaHooks());
        const QString error = testing::errorOf(db.select(QStringLiteral("SELECT 1")));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QCoro::waitFor(db.close());
    }
    SqlConnection file(AppFolders::support() + QStringLiteral("/pos_tarvel.db"));
    const QStringList made = schemaListing(file);

    if (const QByteArray target = qgetenv("VARNEK_WRITE_SCHEMA_LISTING"); !target.isEmpty()) {
        QFile out(QString::fromLocal8Bit(target));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        out.write((made.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        GTEST_SKIP() << "listing written to " << target.constData();
    }

    const QStringList reviewed = reviewedListing();
    ASSERT_FALSE(reviewed.isEmpty()) << "the reviewed listing is missing from the resources";
    // The first line that differs, with the table it belongs to, says what changed.
    QString table;
    for (qsizetype i = 0; i < std::max(made.size(), reviewed.size()); ++i) {
        const QString expected = reviewed.value(i, QStringLiteral("<end>"));
        const QString actual = made.value(i, QStringLiteral("<end>"));
        if (expected.startsWith(QLatin1String("table ")))
            table = expected;
        ASSERT_EQ(actual.toStdString(), expected.toStdString())
            << "line " << i + 1 << " (" << table.toStdString() << ")";
    }
}

} // namespace
} // namespace varnek
