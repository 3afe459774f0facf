#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>

#include "platform/app_folders.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "platform/preferences.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/self_child.h"
#include "support/temp_folders.h"
#include "support/wait.h"

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include <functional>
#include <limits>
#include <map>
#include <variant>

namespace varnek {
namespace {

using testing::readBytes;
using testing::writeBytes;

// Every text value of the store, printable by GoogleTest.
std::map<std::string, std::string> textValues(const Preferences& prefs)
{
    std::map<std::string, std::string> values;
    const QStringList keys = prefs.keys();
    for (const QString& key : keys)
        values[key.toStdString()] =
            prefs.getString(key).value_or(QStringLiteral("<not text>")).toStdString();
    return values;
}

class PreferencesTest : public ::testing::Test
{
protected:
    QString folder() const { return AppFolders::support(); }
    QString path() const { return folder() + QStringLiteral("/preferences.json"); }
    QStringList damagedCopies() const
    {
        return QDir(folder()).entryList({QStringLiteral("preferences.json.damaged-*")}, QDir::Files,
                                        QDir::Name);
    }
    QStringList filesInFolder() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }

    testing::TempFolders m_folders;
};

// --- every type keeps its value and its type across a reload --------------------------------

using Value = std::variant<QString, qint64, double, bool, QStringList>;

bool setValue(Preferences& prefs, const QString& key, const Value& value)
{
    switch (value.index()) {
    case 0: return prefs.setString(key, std::get<QString>(value));
    case 1: return prefs.setInt(key, std::get<qint64>(value));
    case 2: return prefs.setDouble(key, std::get<double>(value));
    case 3: return prefs.setBool(key, std::get<bool>(value));
    case 4: return prefs.setStringList(key, std::get<QStringList>(value));
    }
    return false;
}

// Reads `key` through the getter of the variant's alternative `type`.
std::optional<Value> readAs(const Preferences& prefs, const QString& key, size_t type)
{
    auto wrap = [](const auto& got) { return got ? std::optional<Value>(*got) : std::nullopt; };
    switch (type) {
    case 0: return wrap(prefs.getString(key));
    case 1: return wrap(prefs.getInt(key));
    case 2: return wrap(prefs.getDouble(key));
    case 3: return wrap(prefs.getBool(key));
    case 4: return wrap(prefs.getStringList(key));
    }
    return std::nullopt;
}

std::string show(const Value& value)
{
    QString text;
    std::visit([&](const auto& v) { QDebug(&text) << v; }, value);
    return text.toStdString();
}

struct ValueCase
{
    const char* name;
    Value value;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class PreferencesValueTest : public PreferencesTest, public ::testing::WithParamInterface<ValueCase>
{
protected:
    void expectOnlyItsOwnType(const Preferences& prefs, const Value& expected)
    {
        for (size_t type = 0; type < std::variant_size_v<Value>; ++type) {
            const std::optional<Value> got = readAs(prefs, QStringLiteral("k"), type);
            if (type == expected.index()) {
                ASSERT_TRUE(got.has_value()) << "not readable as its own type";
                EXPECT_TRUE(*got == expected) << show(*got) << " instead of " << show(expected);
            } else {
                EXPECT_FALSE(got.has_value()) << "also read as type " << type << ": " << show(*got);
            }
        }
    }
};

TEST_P(PreferencesValueTest, KeepsValueAndTypeAcrossReload)
{
    Preferences writer(path());
    ASSERT_TRUE(setValue(writer, QStringLiteral("k"), GetParam().value));
    expectOnlyItsOwnType(writer, GetParam().value);
    ASSERT_TRUE(writer.flush());

    Preferences reader(path());
    expectOnlyItsOwnType(reader, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Types, PreferencesValueTest,
    ::testing::Values(ValueCase{"arabicText", QStringLiteral("مرحبا، طاولة ٣")},
                      ValueCase{"emptyText", QString()},
                      // Line breaks, quotes and braces must not break the one-entry-per-line file.
                      ValueCase{"textWithJsonAndLineBreaks",
                                QStringLiteral("a\n\"b\"},\r\n{\"t\":1}\\ 🧾")},
                      ValueCase{"largestInt", std::numeric_limits<qint64>::max()},
                      ValueCase{"smallestInt", std::numeric_limits<qint64>::min()},
                      ValueCase{"intPastDoublePrecision", qint64(9007199254740993)},
                      ValueCase{"wholeDouble", 10.0}, ValueCase{"inexactSum", 0.1 + 0.2},
                      ValueCase{"subnormalDouble", 4.9e-324},
                      ValueCase{"hugeNegativeDouble", -1.7976931348623157e308},
                      ValueCase{"flagTrue", true}, ValueCase{"flagFalse", false},
                      ValueCase{"emptyList", QStringList()},
                      ValueCase{"listOfOddTexts",
                                QStringList{QStringLiteral("قهوة"), QString(),
                                            QStringLiteral("a,b"), QStringLiteral("line\nbreak")}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PreferencesTest, UnusualKeysSurviveReload)
{
    const QStringList keys{QString(), QStringLiteral("مفتاح"), QStringLiteral("a\nb"),
                           QStringLiteral("\"},{"), QStringLiteral("carts_state_v1")};
    Preferences writer(path());
    for (const QString& key : keys)
        ASSERT_TRUE(writer.setInt(key, keys.indexOf(key)));
    ASSERT_TRUE(writer.flush());

    Preferences reader(path());
    for (const QString& key : keys)
        EXPECT_EQ(reader.getInt(key), keys.indexOf(key)) << key.toStdString();
    EXPECT_EQ(reader.keys().size(), keys.size());
}

TEST_F(PreferencesTest, NonFiniteDoubleIsRefused)
{
    Preferences prefs(path());
    ASSERT_TRUE(prefs.setDouble(QStringLiteral("rate"), 1.5));
    EXPECT_FALSE(prefs.setDouble(QStringLiteral("rate"), std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(prefs.setDouble(QStringLiteral("rate"), std::numeric_limits<double>::infinity()));
    EXPECT_EQ(prefs.getDouble(QStringLiteral("rate")), 1.5);
    ASSERT_TRUE(prefs.flush());
    EXPECT_EQ(Preferences(path()).getDouble(QStringLiteral("rate")), 1.5);
}

// --- removing, clearing and the changed signal ---------------------------------------------

TEST_F(PreferencesTest, SetRemoveAndClearAreStoredAndSignalled)
{
    Preferences prefs(path());
    QSignalSpy spy(&prefs, &Preferences::changed);
    ASSERT_TRUE(prefs.setString(QStringLiteral("a"), QStringLiteral("1")));
    ASSERT_TRUE(prefs.setString(QStringLiteral("b"), QStringLiteral("2")));
    ASSERT_TRUE(prefs.setString(QStringLiteral("c"), QStringLiteral("3")));
    // The same value again is neither written nor signalled.
    ASSERT_TRUE(prefs.setString(QStringLiteral("c"), QStringLiteral("3")));

    EXPECT_TRUE(prefs.remove(QStringLiteral("a")));
    EXPECT_TRUE(prefs.remove(QStringLiteral("never-set")));
    EXPECT_FALSE(prefs.contains(QStringLiteral("a")));
    ASSERT_TRUE(prefs.flush());
    EXPECT_EQ(Preferences(path()).keys(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));

    EXPECT_TRUE(prefs.clear());
    EXPECT_TRUE(prefs.keys().isEmpty());
    ASSERT_TRUE(prefs.flush());
    EXPECT_TRUE(Preferences(path()).keys().isEmpty());

    QStringList signalled;
    for (const QList<QVariant>& args : std::as_const(spy))
        signalled.append(args.at(0).toString());
    EXPECT_EQ(signalled, (QStringList{"a", "b", "c", "a", "b", "c"}));
}

TEST_F(PreferencesTest, MissingFileIsAnEmptyStore)
{
    Preferences prefs(path());
    EXPECT_TRUE(prefs.keys().isEmpty());
    EXPECT_FALSE(QFile::exists(path()));
}

// --- damaged files ---------------------------------------------------------------------------

struct DamagedCase
{
    const char* name;
    // Turns the file as written for a="first", b="second", c="third" into a damaged one.
    std::function<QByteArray(const QByteArray& written)> damage;
    std::map<std::string, std::string> readable;
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class PreferencesDamagedTest : public PreferencesTest,
                               public ::testing::WithParamInterface<DamagedCase>
{};

TEST_P(PreferencesDamagedTest, KeepsReadableEntriesAndACopyOfTheFile)
{
    FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(14, 25, 1)));
    ScopedClock useClock(clock);
    {
        Preferences writer(path());
        writer.setString(QStringLiteral("a"), QStringLiteral("first"));
        writer.setString(QStringLiteral("b"), QStringLiteral("second"));
        writer.setString(QStringLiteral("c"), QStringLiteral("third"));
    }
    const QByteArray damaged = GetParam().damage(readBytes(path()));
    writeBytes(path(), damaged);

    Preferences prefs(path());
    EXPECT_EQ(textValues(prefs), GetParam().readable);
    EXPECT_EQ(readBytes(path()), damaged) << "loading alone must not touch the file";

    ASSERT_TRUE(prefs.setString(QStringLiteral("new"), QStringLiteral("value")));
    ASSERT_TRUE(prefs.flush());
    ASSERT_EQ(damagedCopies(),
              QStringList{QStringLiteral("preferences.json.damaged-20240315-142501")});
    EXPECT_EQ(readBytes(folder() + QLatin1Char('/') + damagedCopies().first()), damaged);

    std::map<std::string, std::string> expected = GetParam().readable;
    expected["new"] = "value";
    EXPECT_EQ(textValues(Preferences(path())), expected);

    // The rewritten file is whole again: later writes keep no further copies.
    ASSERT_TRUE(prefs.setString(QStringLiteral("later"), QStringLiteral("x")));
    ASSERT_TRUE(prefs.flush());
    EXPECT_EQ(damagedCopies().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PreferencesDamagedTest,
    ::testing::Values(
        DamagedCase{"garbage",
                    [](const QByteArray&) { return QByteArrayLiteral("\x00\xff not json {{"); },
                    {}},
        DamagedCase{"emptyFile", [](const QByteArray&) { return QByteArray(); }, {}},
        DamagedCase{"listAtTheTop", [](const QByteArray&) { return QByteArray("[1, 2, 3]"); }, {}},
        DamagedCase{"cutInTheLastEntry",
                    [](const QByteArray& written) { return written.left(written.indexOf("thi")); },
                    {{"a", "first"}, {"b", "second"}}},
        DamagedCase{"strayBytesInTheMiddleEntry",
                    [](const QByteArray& written) {
                        QByteArray bytes = written;
                        return bytes.replace("\"second\"", "\"sec\x01\xfe");
                    },
                    {{"a", "first"}, {"c", "third"}}},
        DamagedCase{"badEntriesAmongGoodOnes",
                    [](const QByteArray&) {
                        return QByteArray(R"({"a": {"t": "string", "v": "first"},
                            "wrongValueType": {"t": "int", "v": "12"},
                            "fraction": {"t": "int", "v": 1.5},
                            "bare": 5,
                            "noTag": {"v": "x"},
                            "mixedList": {"t": "list", "v": ["x", 1]},
                            "flagAsText": {"t": "bool", "v": "true"},
                            "c": {"t": "string", "v": "third"}})");
                    },
                    {{"a", "first"}, {"c", "third"}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PreferencesTest, EachDamagedFileGetsItsOwnCopy)
{
    FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(14, 25, 1)));
    ScopedClock useClock(clock);
    for (const QByteArray& garbage : {QByteArray("first garbage"), QByteArray("second garbage")}) {
        writeBytes(path(), garbage);
        Preferences prefs(path());
        ASSERT_TRUE(prefs.setBool(QStringLiteral("x"), true));
        ASSERT_TRUE(prefs.flush());
    }
    const QStringList copies = damagedCopies();
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(readBytes(folder() + QLatin1Char('/') + copies.at(0)), "first garbage");
    EXPECT_EQ(readBytes(folder() + QLatin1Char('/') + copies.at(1)), "second garbage");
}

TEST_F(PreferencesTest, EntriesOfUnknownTypeAreWrittenBackUnchanged)
{
    const QJsonObject future{{"t", "money"},
                             {"v", QJsonObject{{"amount", "12.50"}, {"currency", "MAD"}}},
                             {"note", QJsonArray{1, 2}}};
    writeBytes(path(), QJsonDocument(QJsonObject{{"till", future}}).toJson());

    Preferences prefs(path());
    EXPECT_TRUE(prefs.contains(QStringLiteral("till")));
    EXPECT_FALSE(prefs.getString(QStringLiteral("till")).has_value());
    ASSERT_TRUE(prefs.setInt(QStringLiteral("other"), 1));
    ASSERT_TRUE(prefs.flush());

    EXPECT_EQ(QJsonDocument::fromJson(readBytes(path())).object().value("till"), future);
    EXPECT_TRUE(damagedCopies().isEmpty());
}

// --- writes that cannot happen -------------------------------------------------------------

// Records what reaches the background error sink (the error log in the app).
class RecordedFailures
{
public:
    RecordedFailures()
    {
        setBackgroundErrorKindSink(
            [this](const QString& kind, const QString& source, const QString& message) {
                m_lines.append(kind + QLatin1Char(' ') + source + QLatin1Char(' ') + message);
            });
    }
    ~RecordedFailures() { setBackgroundErrorKindSink({}); }
    RecordedFailures(const RecordedFailures&) = delete;
    RecordedFailures& operator=(const RecordedFailures&) = delete;

    const QStringList& lines() const { return m_lines; }
    int count() const { return int(m_lines.size()); }

private:
    QStringList m_lines;
};

// A write the disk refuses leaves the file as it was and is logged; the value stays in
// memory (the user sees what was chosen) and reaches the file with the next write that
// can be made.
TEST_F(PreferencesTest, WriteBelowARegularFileIsLoggedAndKeptInMemory)
{
    RecordedFailures failures;
    writeBytes(folder() + QStringLiteral("/not-a-folder"), "x");
    Preferences prefs(folder() + QStringLiteral("/not-a-folder/preferences.json"));
    QSignalSpy spy(&prefs, &Preferences::changed);

    EXPECT_TRUE(prefs.setString(QStringLiteral("till"), QStringLiteral("Caisse 1")));
    EXPECT_EQ(prefs.getString(QStringLiteral("till")), QStringLiteral("Caisse 1"));
    EXPECT_EQ(spy.size(), 1);
    EXPECT_FALSE(prefs.flush());
    ASSERT_EQ(failures.count(), 1);
    EXPECT_TRUE(failures.lines().first().startsWith("platform preferences/write "))
        << failures.lines().first().toStdString();
    EXPECT_EQ(readBytes(folder() + QStringLiteral("/not-a-folder")), "x");
}

TEST_F(PreferencesTest, DiskFullMidWriteKeepsTheOldFileWholeAndLogs)
{
    RecordedFailures failures;
    Preferences prefs(path());
    ASSERT_TRUE(prefs.setString(QStringLiteral("till"), QStringLiteral("Caisse 1")));
    ASSERT_TRUE(prefs.setInt(QStringLiteral("count"), 3));
    ASSERT_TRUE(prefs.flush());
    const QByteArray before = readBytes(path());
    const QStringList filesBefore = filesInFolder();
    {
        testing::FileSizeLimit limit(rlim_t(before.size()) + 64);
        ASSERT_TRUE(prefs.setString(QStringLiteral("note"), QString(8192, QLatin1Char('x'))));
        // Through the worker, as the UI thread writes it.
        EXPECT_FALSE(QCoro::waitFor(prefs.flushed()));
    }
    EXPECT_EQ(readBytes(path()), before);
    EXPECT_EQ(filesInFolder(), filesBefore) << "a temporary file was left behind";
    ASSERT_TRUE(testing::waitUntil([&] { return failures.count() == 1; }));
    EXPECT_TRUE(failures.lines().first().startsWith("platform preferences/write "));
    EXPECT_TRUE(prefs.contains(QStringLiteral("note")));

    // The value that did not fit rides along with the next write that can be made.
    ASSERT_TRUE(prefs.setInt(QStringLiteral("count"), 4));
    ASSERT_TRUE(prefs.flush());
    Preferences reloaded(path());
    EXPECT_EQ(reloaded.getString(QStringLiteral("note")), QString(8192, QLatin1Char('x')));
    EXPECT_EQ(reloaded.getInt(QStringLiteral("count")), 4);
    EXPECT_EQ(reloaded.getString(QStringLiteral("till")), QStringLiteral("Caisse 1"));
    EXPECT_EQ(failures.count(), 1);
}

TEST_F(PreferencesTest, DamagedFileIsNotReplacedWhenItsCopyCannotBeKept)
{
    RecordedFailures failures;
    // Large enough that its copy hits the size limit, while the new file would fit.
    QByteArray damaged = "{\n\"till\": {\"t\":\"string\",\"v\":\"Caisse 1\"},\n";
    damaged += QByteArray(4096, '#');
    writeBytes(path(), damaged);
    Preferences prefs(path());
    ASSERT_EQ(prefs.getString(QStringLiteral("till")), QStringLiteral("Caisse 1"));
    {
        testing::FileSizeLimit limit(1024);
        ASSERT_TRUE(prefs.setInt(QStringLiteral("count"), 1));
        EXPECT_FALSE(prefs.flush());
    }
    EXPECT_EQ(readBytes(path()), damaged);
    EXPECT_TRUE(damagedCopies().isEmpty());
    EXPECT_EQ(failures.count(), 1);

    // Once the copy can be kept, writing goes on.
    ASSERT_TRUE(prefs.flush());
    ASSERT_EQ(damagedCopies().size(), 1);
    EXPECT_EQ(readBytes(folder() + QLatin1Char('/') + damagedCopies().first()), damaged);
    EXPECT_EQ(Preferences(path()).getInt(QStringLiteral("count")), 1);
}

// --- writes off the UI thread -----------------------------------------------------------------

// A burst of changes costs one write of the file, made off the calling thread; every value
// is in memory at once and in the file once it is written.
TEST_F(PreferencesTest, ABurstOfChangesIsOneWrite)
{
    Preferences prefs(path());
    QSignalSpy spy(&prefs, &Preferences::changed);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(prefs.setInt(QStringLiteral("k%1").arg(i), i));
    ASSERT_TRUE(prefs.remove(QStringLiteral("k0")));
    EXPECT_EQ(prefs.getInt(QStringLiteral("k49")), 49);
    EXPECT_EQ(spy.size(), 51);
    EXPECT_EQ(prefs.fileWrites(), 0u) << "written on the calling thread";
    EXPECT_FALSE(QFile::exists(path()));

    ASSERT_TRUE(testing::waitUntil([&] { return prefs.fileWrites() > 0; }));
    ASSERT_TRUE(QCoro::waitFor(prefs.flushed()));
    EXPECT_EQ(prefs.fileWrites(), 1u);
    const Preferences reloaded(path());
    EXPECT_EQ(reloaded.keys().size(), 49);
    EXPECT_FALSE(reloaded.contains(QStringLiteral("k0")));
    EXPECT_EQ(reloaded.getInt(QStringLiteral("k49")), 49);
    EXPECT_EQ(spy.size(), 51) << "our own write changes nothing in memory";
}

// What the object holds when it goes away still reaches the file.
TEST_F(PreferencesTest, WhatIsWaitingIsWrittenWhenTheObjectGoesAway)
{
    {
        Preferences prefs(path());
        ASSERT_TRUE(prefs.setString(QStringLiteral("till"), QStringLiteral("Caisse 2")));
        ASSERT_TRUE(prefs.setStringList(QStringLiteral("carts"), {QStringLiteral("a")}));
    }
    const Preferences reloaded(path());
    EXPECT_EQ(reloaded.getString(QStringLiteral("till")), QStringLiteral("Caisse 2"));
    EXPECT_EQ(reloaded.getStringList(QStringLiteral("carts")), QStringList{QStringLiteral("a")});
}

const char* const kQuitFileVariable = "VARNEK_PREFERENCES_QUIT_FILE";

// Changes values and quits the event loop before they were written, then ends the process
// without running a single destructor: only the quit can have put them in the file.
TEST(PreferencesQuitChildMode, SetAndQuit)
{
    const QString file = testing::childValue(kQuitFileVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "only runs inside a child started by a Preferences test";
    auto* prefs = new Preferences(file); // never deleted, like the app's own
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(prefs->setInt(QStringLiteral("k%1").arg(i), i));
    ASSERT_EQ(prefs->fileWrites(), 0u);
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    std::fflush(stdout);
    std::_Exit(prefs->fileWrites() == 1 ? 0 : 3);
}

TEST_F(PreferencesTest, WhatIsWaitingIsWrittenWhenTheApplicationQuits)
{
    testing::SelfChild child(QStringLiteral("PreferencesQuitChildMode.SetAndQuit"),
                             {{QLatin1String(kQuitFileVariable), path()}});
    ASSERT_TRUE(child.waitForEnd()) << child.output().constData();
    EXPECT_EQ(child.exitCode(), 0) << child.output().constData();
    const Preferences reloaded(path());
    EXPECT_EQ(reloaded.keys().size(), 20);
    EXPECT_EQ(reloaded.getInt(QStringLiteral("k19")), 19);
}

// Another writer's key found at our write is taken into memory and signalled there.
TEST_F(PreferencesTest, AnotherWritersKeyArrivesWithOurWrite)
{
    Preferences ours(path());
    {
        Preferences theirs(path());
        ASSERT_TRUE(theirs.setString(QStringLiteral("theirs"), QStringLiteral("t")));
    }
    QSignalSpy spy(&ours, &Preferences::changed);
    ASSERT_TRUE(ours.setString(QStringLiteral("ours"), QStringLiteral("o")));
    ASSERT_TRUE(QCoro::waitFor(ours.flushed()));
    ASSERT_TRUE(testing::waitUntil([&] { return spy.size() == 2; }));
    EXPECT_EQ(ours.getString(QStringLiteral("theirs")), QStringLiteral("t"));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("theirs"));
}

// The file and what the writer leaves beside it are the owner's alone, whatever the umask.
TEST_F(PreferencesTest, FilesAreOwnerOnly)
{
    const mode_t previous = ::umask(0);
    writeBytes(path(), "damaged");
    ::chmod(QFile::encodeName(path()).constData(), 0644);
    {
        Preferences prefs(path());
        ASSERT_TRUE(prefs.setBool(QStringLiteral("x"), true));
        ASSERT_TRUE(prefs.flush());
    }
    ::umask(previous);
    for (const QString& name : filesInFolder()) {
        struct stat info
        {};
        ASSERT_EQ(::stat(QFile::encodeName(folder() + QLatin1Char('/') + name).constData(), &info),
                  0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name.toStdString();
    }
    EXPECT_EQ(damagedCopies().size(), 1);
}

} // namespace
} // namespace varnek
