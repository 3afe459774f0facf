// The table layer against the bare SQLite C API on the same statements, in one run:
// a point read by key, 20,000 rows read into records, 100,000 inserts in one transaction.
// Iteration counts are fixed so that `valgrind --tool=callgrind` instruction counts of the
// pairs compare directly on a busy machine; the goal is under 1.5 times the bare API.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include "core/database/table_ops.h"
#include "core/database/tables/sync_queue_table.h"
#include "core/database/tables/users_table.h"

using namespace varnek;

namespace {

constexpr int kUsers = 20000;
const QString kSelectOne = QStringLiteral("SELECT * FROM users WHERE id = ?");
const QString kSelectAll = QStringLiteral("SELECT * FROM users");

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<SqlConnection> connection;

    Fixture()
    {
        connection = std::make_unique<SqlConnection>(dir.filePath(QStringLiteral("bench.db")));
        connection->executeScript(
            QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"));
        connection->executeScript(
            QStringLiteral("CREATE TABLE kitchen_stations (id INTEGER PRIMARY KEY);"));
        connection->executeScript(User::schema().createTableSql());
        connection->executeScript(SyncQueueData::schema().createTableSql());
        connection->executeScript(QStringLiteral("BEGIN"));
        for (int i = 0; i < kUsers; ++i) {
            UsersCompanion user = UsersCompanion::insert(QStringLiteral("user%1").arg(i),
                                                         QStringLiteral("hash%1").arg(i));
            user.displayName = std::optional<QString>(QStringLiteral("Utilisateur %1").arg(i));
            user.lastLoginAt = std::optional<qint64>(1700000000 + i);
            insertRow(*connection, user);
        }
        connection->executeScript(QStringLiteral("COMMIT"));
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Filled before the first benchmark, so that no measurement includes it.
[[maybe_unused]] Fixture& warmFixture = fixture();

// The bare C API reading one users row into the same record.
User readBare(sqlite3_stmt* s)
{
    auto text = [s](int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                                 sqlite3_column_bytes(s, i));
    };
    auto optText = [&](int i) {
        return sqlite3_column_type(s, i) == SQLITE_NULL ? std::optional<QString>() : text(i);
    };
    auto optInt = [s](int i) {
        return sqlite3_column_type(s, i) == SQLITE_NULL ? std::optional<qint64>()
                                                        : sqlite3_column_int64(s, i);
    };
    User u;
    u.id = sqlite3_column_int64(s, 0);
    u.username = text(1);
    u.passwordHash = text(2);
    u.defaultWarehouseId = optInt(3);
    u.allowedWarehouseIds = optText(4);
    u.passwordSalt = optText(5);
    u.role = text(6);
    u.allowedPages = text(7);
    u.active = sqlite3_column_int64(s, 8) != 0;
    u.createdAt = sqlite3_column_int64(s, 9);
    u.pinHash = optText(10);
    u.loginMode = text(11);
    u.displayName = optText(12);
    u.avatarPreset = text(13);
    u.avatarColor = text(14);
    u.sortOrder = sqlite3_column_int64(s, 15);
    u.lastLoginAt = optInt(16);
    u.recoveryPinHash = optText(17);
    u.kitchenStationId = optInt(18);
    u.assignedTableIds = text(19);
    u.email = optText(20);
    u.updatedAtSync = optInt(21);
    return u;
}

sqlite3_stmt* prepareBare(const QString& sql)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(fixture().connection->handle(), sql.toUtf8().constData(), -1, &s, nullptr);
    return s;
}

} // namespace

static void BM_PointReadLayer(benchmark::State& state)
{
    SqlConnection& c = *fixture().connection;
    qint64 id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(selectFirst<User>(c, kSelectOne, {id}));
        id = id % kUsers + 1;
    }
}
BENCHMARK(BM_PointReadLayer)->Unit(benchmark::kMicrosecond)->Iterations(20000);

static void BM_PointReadBare(benchmark::State& state)
{
    sqlite3_stmt* s = prepareBare(kSelectOne);
    qint64 id = 1;
    for (auto _ : state) {
        sqlite3_bind_int64(s, 1, id);
        std::optional<User> user;
        if (sqlite3_step(s) == SQLITE_ROW)
            user = readBare(s);
        benchmark::DoNotOptimize(user);
        sqlite3_reset(s);
        id = id % kUsers + 1;
    }
    sqlite3_finalize(s);
}
BENCHMARK(BM_PointReadBare)->Unit(benchmark::kMicrosecond)->Iterations(20000);

static void BM_SelectAllLayer(benchmark::State& state)
{
    SqlConnection& c = *fixture().connection;
    for (auto _ : state)
        benchmark::DoNotOptimize(selectRows<User>(c, kSelectAll));
}
BENCHMARK(BM_SelectAllLayer)->Unit(benchmark::kMillisecond)->Iterations(10);

static void BM_SelectAllBare(benchmark::State& state)
{
    sqlite3_stmt* s = prepareBare(kSelectAll);
    for (auto _ : state) {
        std::vector<User> users;
        while (sqlite3_step(s) == SQLITE_ROW)
            users.push_back(readBare(s));
        benchmark::DoNotOptimize(users);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}
BENCHMARK(BM_SelectAllBare)->Unit(benchmark::kMillisecond)->Iterations(10);

constexpr int kInserts = 100000;

static void BM_InsertLayer(benchmark::State& state)
{
    SqlConnection& c = *fixture().connection;
    for (auto _ : state) {
        c.executeScript(QStringLiteral("BEGIN"));
        for (int i = 0; i < kInserts; ++i) {
            insertRow(c, SyncQueueCompanion::insert(
                             QStringLiteral("products"), QStringLiteral("uuid-%1").arg(i),
                             QStringLiteral("upsert"), QStringLiteral("{\"n\":%1}").arg(i)));
        }
        c.executeScript(QStringLiteral("ROLLBACK"));
    }
}
BENCHMARK(BM_InsertLayer)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_InsertBare(benchmark::State& state)
{
    SqlConnection& c = *fixture().connection;
    sqlite3_stmt* s = prepareBare(
        QStringLiteral("INSERT INTO \"sync_queue\" (\"entity_type\", \"entity_uuid\", "
                       "\"operation\", \"payload_json\") VALUES (?, ?, ?, ?)"));
    for (auto _ : state) {
        c.executeScript(QStringLiteral("BEGIN"));
        for (int i = 0; i < kInserts; ++i) {
            const QByteArray type = QStringLiteral("products").toUtf8();
            const QByteArray uuid = QStringLiteral("uuid-%1").arg(i).toUtf8();
            const QByteArray op = QStringLiteral("upsert").toUtf8();
            const QByteArray payload = QStringLiteral("{\"n\":%1}").arg(i).toUtf8();
            sqlite3_bind_text(s, 1, type.constData(), int(type.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, uuid.constData(), int(uuid.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, op.constData(), int(op.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 4, payload.constData(), int(payload.size()), SQLITE_TRANSIENT);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        c.executeScript(QStringLiteral("ROLLBACK"));
    }
    sqlite3_finalize(s);
}
BENCHMARK(BM_InsertBare)->Unit(benchmark::kMillisecond)->Iterations(3);
