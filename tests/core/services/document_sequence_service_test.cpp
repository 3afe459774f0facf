// Document numbers on a real store file: counters per kind and local calendar year, the
// device tag at the end, and an allocation that goes back with its caller's transaction.
#include <gtest/gtest.h>

#include <QTimeZone>

#include <stdexcept>

#include "core/database/app_database.h"
#include "core/database/schema_creation.h"
#include "core/services/device_fingerprint_service.h"
#include "core/services/document_sequence_service.h"
#include "platform/clock.h"
#include "platform/secure_store.h"
#include "support/task_result.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

QDateTime local(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

class DocumentSequenceServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DeviceFingerprintService::resetForTesting();
        DeviceFingerprintService::setSecureStore(&keys);
        useDevice(QStringLiteral("VNK-DEV-3F9A-07C2-B1E4-5D80"));
    }
    void TearDown() override
    {
        DeviceFingerprintService::resetForTesting();
        DeviceFingerprintService::setSecureStore(nullptr);
    }

    void useDevice(const QString& id)
    {
        DeviceFingerprintService::resetForTesting();
        ASSERT_TRUE(QCoro::waitFor(keys.write(DeviceFingerprintService::kStoreKey, id)));
    }
    QString next(DocumentSequenceService& service, const char* kind, const QDateTime& when)
    {
        return QCoro::waitFor(service.allocateAndFormat(QString::fromUtf8(kind), when));
    }
    qint64 storedNext(AppDatabase& database, const QString& key)
    {
        const SqlRows rows = QCoro::waitFor(database.select(
            QStringLiteral("SELECT next_sequence FROM document_sequences WHERE id = ?"), {key}));
        return rows.isEmpty() ? -1 : rows.value(0, QStringLiteral("next_sequence")).toLongLong();
    }

    testing::TempFolders folders;
    MemorySecureStore keys;
    AppDatabase db{QStringLiteral("numbers.db"), storeSchemaHooks()};
    DocumentSequenceService service{db};
};

TEST_F(DocumentSequenceServiceTest, NumbersPerKindAndYear)
{
    const struct
    {
        const char* kind;
        QDateTime when;
        const char* number;
    } steps[] = {
        {"invoice", local(2025, 3, 1), "FAC-2025-00001-3F9A"},
        {"invoice", local(2025, 3, 1), "FAC-2025-00002-3F9A"},
        {"proforma", local(2025, 3, 2), "PRO-2025-00001-3F9A"},
        {"quotation", local(2025, 3, 2), "DEV-2025-00001-3F9A"},
        {"deliveryNote", local(2025, 3, 2), "BL-2025-00001-3F9A"},
        {"warranty", local(2025, 3, 2), "WAR-2025-00001-3F9A"},
        {"claim", local(2025, 3, 2), "CLM-2025-00001-3F9A"},
        {"receipt", local(2025, 3, 2), "DOC-2025-00001-3F9A"},
        {"Invoice", local(2025, 3, 2), "DOC-2025-00001-3F9A"}, // kinds are exact keys
        {"invoice", local(2026, 1, 5), "FAC-2026-00001-3F9A"},
        {"invoice", local(2025, 6, 1), "FAC-2025-00003-3F9A"}, // the old year's row kept its value
        {"quotation", local(2025, 6, 1), "DEV-2025-00002-3F9A"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.number);
        EXPECT_EQ(next(service, step.kind, step.when), QString::fromUtf8(step.number));
    }
    EXPECT_EQ(storedNext(db, QStringLiteral("default:invoice:2025")), 4);
    EXPECT_EQ(storedNext(db, QStringLiteral("default:invoice:2026")), 2);
    EXPECT_EQ(storedNext(db, QStringLiteral("default:receipt:2025")), 2);

    const SqlRows row = QCoro::waitFor(db.select(
        QStringLiteral(
            "SELECT tenant_id, document_type, fiscal_year FROM document_sequences WHERE id = ?"),
        {QStringLiteral("default:deliveryNote:2025")}));
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row.value(0, QStringLiteral("tenant_id")).toString(), QStringLiteral("default"));
    EXPECT_EQ(row.value(0, QStringLiteral("document_type")).toString(),
              QStringLiteral("deliveryNote"));
    EXPECT_EQ(row.value(0, QStringLiteral("fiscal_year")).toLongLong(), 2025);
}

TEST_F(DocumentSequenceServiceTest, TheYearTurnsAtLocalMidnight)
{
    FixedClock clock(local(2025, 12, 31, 23, 59));
    ScopedClock scoped(clock);
    EXPECT_EQ(QCoro::waitFor(service.allocateAndFormat(QStringLiteral("invoice"))),
              QStringLiteral("FAC-2025-00001-3F9A"));
    clock.advanceMs(60'000);
    EXPECT_EQ(QCoro::waitFor(service.allocateAndFormat(QStringLiteral("invoice"))),
              QStringLiteral("FAC-2026-00001-3F9A"));
    const SqlRows row = QCoro::waitFor(
        db.select(QStringLiteral("SELECT updated_at FROM document_sequences WHERE id = ?"),
                  {QStringLiteral("default:invoice:2026")}));
    EXPECT_EQ(row.value(0, QStringLiteral("updated_at")).toLongLong(), clock.nowSeconds());

    // 23:30 UTC on 31 December is already the new year in Casablanca.
    const QDateTime utc(QDate(2025, 12, 31), QTime(23, 30), QTimeZone::utc());
    EXPECT_EQ(DocumentSequenceService::localYearOf(utc), 2026);
    EXPECT_EQ(next(service, "quotation", utc), QStringLiteral("DEV-2026-00001-3F9A"));
}

TEST_F(DocumentSequenceServiceTest, CountersPastFiveDigitsKeepEveryDigit)
{
    const struct
    {
        qint64 counter;
        const char* text;
    } cases[] = {{1, "FAC-2025-00001"},
                 {99999, "FAC-2025-99999"},
                 {100000, "FAC-2025-100000"},
                 {123456, "FAC-2025-123456"}};
    for (const auto& c : cases)
        EXPECT_EQ(DocumentSequenceService::format(2025, QStringLiteral("FAC"), c.counter),
                  QString::fromUtf8(c.text));
    EXPECT_EQ(DocumentSequenceService::composeKey(QStringLiteral("invoice"), 2025),
              QStringLiteral("default:invoice:2025"));
    EXPECT_EQ(DocumentSequenceService::composeKey(QStringLiteral("a%1"), 7),
              QStringLiteral("default:a%1:7"));

    next(service, "warranty", local(2025, 1, 1));
    QCoro::waitFor(
        db.execute(QStringLiteral("UPDATE document_sequences SET next_sequence = 99999")));
    EXPECT_EQ(next(service, "warranty", local(2025, 1, 1)), QStringLiteral("WAR-2025-99999-3F9A"));
    EXPECT_EQ(next(service, "warranty", local(2025, 1, 1)), QStringLiteral("WAR-2025-100000-3F9A"));
}

TEST_F(DocumentSequenceServiceTest, TwoDevicesNeverShareANumber)
{
    const QString first = next(service, "invoice", local(2025, 5, 5));

    // Another device counts in its own database and stamps its own tag.
    testing::TempFolders otherFolders;
    AppDatabase otherDb{QStringLiteral("numbers.db"), storeSchemaHooks()};
    DocumentSequenceService other{otherDb};
    useDevice(QStringLiteral("VNK-DEV-77C1-0000-0000-0000"));
    const QString second = next(other, "invoice", local(2025, 5, 5));

    EXPECT_EQ(first, QStringLiteral("FAC-2025-00001-3F9A"));
    EXPECT_EQ(second, QStringLiteral("FAC-2025-00001-77C1"));
    QCoro::waitFor(otherDb.close());
}

TEST_F(DocumentSequenceServiceTest, AStoredIdentityWithoutATagGivesLoc)
{
    useDevice(QStringLiteral("legacy"));
    EXPECT_EQ(next(service, "quotation", local(2025, 2, 2)), QStringLiteral("DEV-2025-00001-LOC"));
}

TEST_F(DocumentSequenceServiceTest, ARolledBackCallerTransactionLeavesTheCounter)
{
    next(service, "deliveryNote", local(2025, 4, 4));
    const QString tag = QCoro::waitFor(DeviceFingerprintService::getShortTag());
    const QString error = testing::errorOf(db.transaction([&](Transaction& tx) {
        const QString number = DocumentSequenceService::allocateAndFormat(
            tx, QStringLiteral("deliveryNote"), local(2025, 4, 4), tag, 0);
        EXPECT_EQ(number, QStringLiteral("BL-2025-00002-3F9A"));
        throw std::runtime_error("checkout failed");
    }));
    EXPECT_EQ(error, QStringLiteral("checkout failed"));
    EXPECT_EQ(storedNext(db, QStringLiteral("default:deliveryNote:2025")), 2);
    EXPECT_EQ(next(service, "deliveryNote", local(2025, 4, 4)),
              QStringLiteral("BL-2025-00002-3F9A"));

    // A new kind's first row goes too.
    testing::errorOf(db.transaction([&](Transaction& tx) {
        DocumentSequenceService::allocate(tx, QStringLiteral("claim"), 2025, 0);
        throw std::runtime_error("undone");
    }));
    EXPECT_EQ(storedNext(db, QStringLiteral("default:claim:2025")), -1);
}

TEST_F(DocumentSequenceServiceTest, ADatabaseFailureGivesNoNumber)
{
    next(service, "invoice", local(2025, 4, 4));
    QCoro::waitFor(
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON document_sequences "
                                  "BEGIN SELECT RAISE(ABORT, 'disk says no'); END")));
    const QString error = testing::errorOf(
        service.allocateAndFormat(QStringLiteral("invoice"), local(2025, 4, 4)));
    EXPECT_TRUE(error.contains(QStringLiteral("disk says no"))) << error.toStdString();
    QCoro::waitFor(db.execute(QStringLiteral("DROP TRIGGER refuse")));
    EXPECT_EQ(next(service, "invoice", local(2025, 4, 4)), QStringLiteral("FAC-2025-00002-3F9A"));
}

} // namespace
} // namespace varnek
