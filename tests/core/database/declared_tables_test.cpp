#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include "core/database/table_ops.h"
#include "core/database/table_registry.h"
#include "support/declared_records.h"
#include "support/scratch_database.h"

// Every declared table, walked from the registry: what its declaration says (defaults,
// client defaults, lengths, nullability, key) holds on a real file and through its
// generated record and value set. Rules a declaration cannot say (which references hold,
// what cascades, what is unique beyond the key) are tested per family beside this file.

namespace varnek {
namespace {

using testing::ColumnRow;
using testing::DeclaredDefault;
using testing::DeclaredRecord;

QString where(const TableSchema& table, const ColumnSchema& column)
{
    return table.name() + QLatin1Char('.') + QLatin1String(column.sqlName);
}

// A stored or given value in the form of its column's kind; an invalid QVariant for NULL.
QVariant normalised(ColumnKind kind, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (kind) {
    case ColumnKind::Integer:
    case ColumnKind::DateTime:
    case ColumnKind::Boolean: return value.toLongLong();
    case ColumnKind::Real: return value.toDouble();
    case ColumnKind::Text: return value.toString();
    case ColumnKind::Blob: return value.toByteArray();
    }
    return value;
}

std::string shown(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return "NULL";
    if (value.typeId() == QMetaType::QByteArray)
        return "bytes " + value.toByteArray().toHex().toStdString();
    return value.toString().toStdString();
}

// A text that fits the column's declared length.
QString fitted(const ColumnSchema& column, QString text)
{
    if (column.maxLength >= 0 && text.size() > column.maxLength)
        text.truncate(column.maxLength);
    if (column.minLength >= 0 && text.size() < column.minLength)
        text.append(QString(column.minLength - text.size(), QLatin1Char('x')));
    return text;
}

// A value of the column's kind for row number `serial`: it differs from the column's declared
// default and from the other columns' values (so a column dropped or swapped on the way
// shows), and from the same column's value in other rows (so keys and unique texts hold).
QVariant sampleValue(const ColumnSchema& column, const DeclaredDefault& declared, int index,
                     int serial)
{
    const qint64 salt = qint64(serial) * 1000 + index;
    switch (column.kind) {
    case ColumnKind::Integer: return qint64(7000000 + salt);
    case ColumnKind::Real: return 7000000.25 + double(salt);
    case ColumnKind::DateTime: return qint64(1700000000) + salt;
    case ColumnKind::Boolean:
        return declared.kind == DeclaredDefault::Kind::Value
                   ? qint64(declared.value.toLongLong() == 0 ? 1 : 0)
                   : qint64(1);
    case ColumnKind::Text:
        // The serial first, so that a text cut to a short length still tells rows apart.
        return fitted(column, QStringLiteral("%1-%2 قيمة").arg(serial).arg(index));
    case ColumnKind::Blob: return QByteArray("\x00\xff\x89", 3) + QByteArray::number(salt);
    }
    return {};
}

bool isFreshUuidV4(const QVariant& value)
{
    static const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return v4.match(value.toString()).hasMatch();
}

} // namespace

// A table prints as its name, so that a case's listed name is the same in every run rather
// than carrying the schema's address.
void PrintTo(const TableSchema* table, std::ostream* out) { *out << table->sqlName; }

namespace {

class DeclaredTableTest : public ::testing::TestWithParam<const TableSchema*>
{
protected:
    void SetUp() override
    {
        record = testing::declaredRecord(table());
        ASSERT_NE(record, nullptr) << table().sqlName << " has no generated record";
        // Each table stands alone on its file: its references name tables that are not
        // there, so they are not enforced here (the family tests check them).
        sql().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        sql().executeScript(table().createTableSql());
    }

    const TableSchema& table() const { return *GetParam(); }
    SqlConnection& sql() { return db.connection(); }
    qint64 rowCount()
    {
        return sql()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table().name()))
            .toLongLong();
    }

    // The required columns' values of row `serial`, in column order.
    std::vector<QVariant> requiredValues(int serial) const
    {
        std::vector<QVariant> values;
        for (std::size_t i = 0; i < table().columns.size(); ++i) {
            if (table().columns[i].isRequired())
                values.push_back(
                    sampleValue(table().columns[i], record->defaults[i], int(i), serial));
        }
        return values;
    }
    ColumnValues requiredColumns(int serial) const
    {
        ColumnValues values;
        const std::vector<QVariant> required = requiredValues(serial);
        std::size_t next = 0;
        for (std::size_t i = 0; i < table().columns.size(); ++i) {
            if (table().columns[i].isRequired())
                values.push_back({int(i), required[next++]});
        }
        return values;
    }
    ColumnRow fullRow(int serial) const
    {
        ColumnRow values;
        for (std::size_t i = 0; i < table().columns.size(); ++i)
            values.push_back(sampleValue(table().columns[i], record->defaults[i], int(i), serial));
        return values;
    }
    // Writes through the table layer as every generated insert does (integrity check first).
    qint64 insertColumns(const ColumnValues& values)
    {
        return table_ops::insert(sql(), table(), values,
                                 [this] { return QString::fromLatin1(table().companionName); });
    }

    const DeclaredRecord* record = nullptr;
    testing::ScratchDatabase db;
};

TEST_P(DeclaredTableTest, InsertWithRequiredFieldsOnlyStoresTheDeclaredDefaults)
{
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const qint64 first = record->insertRequired(sql(), requiredValues(1));
    const qint64 second = record->insertRequired(sql(), requiredValues(2));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    const ColumnRow row = record->readRow(sql(), first);
    const ColumnRow other = record->readRow(sql(), second);
    ASSERT_EQ(row.size(), table().columns.size());
    ASSERT_EQ(other.size(), table().columns.size());

    const std::vector<QVariant> given = requiredValues(1);
    std::size_t nextRequired = 0;
    for (std::size_t i = 0; i < table().columns.size(); ++i) {
        const ColumnSchema& column = table().columns[i];
        const DeclaredDefault& declared = record->defaults[i];
        const QVariant stored = normalised(column.kind, row[i]);
        const std::string at = where(table(), column).toStdString();
        if (column.isRequired()) {
            const QVariant expected = normalised(column.kind, given[nextRequired++]);
            EXPECT_EQ(stored, expected)
                << at << ": " << shown(stored) << ", given " << shown(expected);
            continue;
        }
        switch (declared.kind) {
        case DeclaredDefault::Kind::Value: {
            const QVariant expected = normalised(column.kind, declared.value);
            EXPECT_EQ(stored, expected)
                << at << ": " << shown(stored) << ", declared " << shown(expected);
            break;
        }
        case DeclaredDefault::Kind::CurrentTime:
            EXPECT_GE(stored.toLongLong(), before) << at;
            EXPECT_LE(stored.toLongLong(), after) << at;
            break;
        case DeclaredDefault::Kind::Expression: break;
        case DeclaredDefault::Kind::None:
            if (column.clientDefault == ClientDefault::UuidV4) {
                EXPECT_TRUE(isFreshUuidV4(stored)) << at << ": " << shown(stored);
                EXPECT_NE(stored, normalised(column.kind, other[i])) << at << " repeats itself";
            } else if (column.autoIncrement) {
                EXPECT_EQ(stored.toLongLong(), first) << at;
            } else {
                EXPECT_FALSE(stored.isValid()) << at << " holds " << shown(stored);
            }
            break;
        }
    }
}

TEST_P(DeclaredTableTest, ClientDefaultsApplyOnlyToAnAbsentSlot)
{
    int serial = 10;
    for (std::size_t i = 0; i < table().columns.size(); ++i) {
        const ColumnSchema& column = table().columns[i];
        if (column.clientDefault == ClientDefault::None)
            continue;
        const std::string at = where(table(), column).toStdString();
        // A present null stays null, and a given value is kept.
        ColumnValues withNull = requiredColumns(++serial);
        withNull.push_back({int(i), QVariant()});
        EXPECT_FALSE(record->readRow(sql(), insertColumns(withNull))[i].isValid()) << at;
        ColumnValues withValue = requiredColumns(++serial);
        withValue.push_back({int(i), QStringLiteral("given-uuid")});
        EXPECT_EQ(record->readRow(sql(), insertColumns(withValue))[i].toString(),
                  QStringLiteral("given-uuid"))
            << at;
    }
}

TEST_P(DeclaredTableTest, FullRowRoundTripsThroughTheGeneratedRecord)
{
    const ColumnRow values = fullRow(3);
    const testing::RoundTrip trip = record->roundTrip(sql(), values);
    ASSERT_EQ(trip.written.size(), table().columns.size());
    ASSERT_EQ(trip.read.size(), table().columns.size()) << "the row did not read back";
    for (std::size_t i = 0; i < table().columns.size(); ++i) {
        const ColumnSchema& column = table().columns[i];
        const std::string at = where(table(), column).toStdString();
        const QVariant given = normalised(column.kind, values[i]);
        const QVariant written = normalised(column.kind, trip.written[i]);
        const QVariant read = normalised(column.kind, trip.read[i]);
        EXPECT_EQ(written, given) << at << ": the record took " << shown(written) << " for "
                                  << shown(given);
        EXPECT_EQ(read, given) << at << ": read back " << shown(read) << " for " << shown(given);
    }
    EXPECT_TRUE(trip.recordsEqual);
    EXPECT_EQ(rowCount(), 1);

    // The declared key holds: the same row a second time is refused.
    if (!table().primaryKey.empty()) {
        ColumnValues again;
        for (std::size_t i = 0; i < values.size(); ++i)
            again.push_back({int(i), values[i]});
        EXPECT_THROW(insertColumns(again), SqlError);
        EXPECT_EQ(rowCount(), 1);
    }
}

TEST_P(DeclaredTableTest, RequiredColumnsLeftOutOrNullAreRefused)
{
    ColumnValues values = requiredColumns(4);
    for (std::size_t r = 0; r < values.size(); ++r) {
        const ColumnSchema& column = table().columns[std::size_t(values[r].column)];
        const std::string at = where(table(), column).toStdString();
        ColumnValues nulled = values;
        nulled[r].value = QVariant();
        EXPECT_THROW(insertColumns(nulled), InvalidDataError) << at;
        ColumnValues left = values;
        left.erase(left.begin() + std::ptrdiff_t(r));
        EXPECT_THROW(insertColumns(left), InvalidDataError) << at;
    }
    EXPECT_EQ(rowCount(), 0);
    EXPECT_NO_THROW(insertColumns(values));
}

TEST_P(DeclaredTableTest, TheFileTakesNullOnlyInNullableColumns)
{
    // Writers outside the table layer (repairs, sync) meet the file's own NOT NULL.
    const qint64 rowid = record->insertRequired(sql(), requiredValues(5));
    for (const ColumnSchema& column : table().columns) {
        const QString update = QStringLiteral("UPDATE \"%1\" SET \"%2\" = NULL WHERE rowid = ?")
                                   .arg(table().name(), QLatin1String(column.sqlName));
        if (column.nullable)
            EXPECT_NO_THROW(sql().execute(update, {rowid})) << where(table(), column).toStdString();
        else
            EXPECT_THROW(sql().execute(update, {rowid}), SqlError)
                << where(table(), column).toStdString();
    }
}

TEST_P(DeclaredTableTest, TextLengthsAreCheckedAtTheirDeclaredEdges)
{
    int serial = 20;
    for (std::size_t i = 0; i < table().columns.size(); ++i) {
        const ColumnSchema& column = table().columns[i];
        const std::string at = where(table(), column).toStdString();
        if (column.minLength < 0 && column.maxLength < 0) {
            if (column.kind != ColumnKind::Text)
                continue;
            // Undeclared, a length is never refused.
            for (const QString& text : {QString(), QString(5000, QLatin1Char('x'))})
                EXPECT_TRUE(verifyIntegrity(table(), {{int(i), text}}, false).empty())
                    << at << " refuses " << text.size() << " characters";
            continue;
        }
        auto insertWith = [&](const QString& text) {
            ColumnValues values = requiredColumns(++serial);
            bool replaced = false;
            for (ColumnValue& value : values) {
                if (value.column == int(i)) {
                    value.value = text;
                    replaced = true;
                }
            }
            if (!replaced)
                values.push_back({int(i), text});
            return insertColumns(values);
        };
        auto refusal = [&](const QString& text) {
            const qint64 before = rowCount();
            try {
                insertWith(text);
            } catch (const InvalidDataError& e) {
                EXPECT_EQ(rowCount(), before) << at;
                return e.message();
            }
            return QString();
        };
        if (column.maxLength >= 0) {
            EXPECT_NO_THROW(insertWith(QString(column.maxLength, QLatin1Char('m')))) << at;
            EXPECT_TRUE(refusal(QString(column.maxLength + 1, QLatin1Char('m')))
                            .endsWith(QStringLiteral(": Must at most be %1 characters long.\n")
                                          .arg(column.maxLength)))
                << at;
        }
        if (column.minLength > 0) {
            EXPECT_NO_THROW(insertWith(QString(column.minLength, QLatin1Char('n')))) << at;
            EXPECT_TRUE(refusal(QString(column.minLength - 1, QLatin1Char('n')))
                            .endsWith(QStringLiteral(": Must at least be %1 characters long.\n")
                                          .arg(column.minLength)))
                << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Registry, DeclaredTableTest, ::testing::ValuesIn(declaredTables()),
                         [](const ::testing::TestParamInfo<const TableSchema*>& table) {
                             return std::string(table.param->sqlName);
                         });

TEST(DeclaredTablesTest, EveryTableHasItsRecordAndRefersOnlyToTablesMadeBeforeIt)
{
    EXPECT_EQ(testing::declaredRecords().size(), declaredTables().size());
    testing::ScratchDatabase db;
    static const QRegularExpression reference(QStringLiteral(R"(REFERENCES (\w+) ?\()"));
    QStringList created;
    for (const TableSchema* table : declaredTables()) {
        EXPECT_NE(testing::declaredRecord(*table), nullptr) << table->sqlName;
        const QString sql = table->createTableSql();
        for (auto it = reference.globalMatch(sql); it.hasNext();) {
            const QString parent = it.next().captured(1);
            EXPECT_TRUE(created.contains(parent) || parent == table->name())
                << table->sqlName << " refers to " << parent.toStdString()
                << ", which is not a table made before it";
        }
        db.connection().executeScript(sql);
        created.append(table->name());
    }
}

} // namespace
} // namespace varnek
