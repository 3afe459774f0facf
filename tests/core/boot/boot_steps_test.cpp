#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <stdexcept>

#include "composition/core_boot_steps.h"
#include "composition/pre_run.h"
#include "core/boot/app_process.h"
#include "core/boot/boot_steps.h"
#include "core/diagnostics/error_log.h"
#include "core/diagnostics/prefs_sanitizer.h"
#include "platform/provider_container.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

struct Logged
{
    QStringList lines;
    BootFailureLogger logger()
    {
        return [this](const QString& kind, const QString& source, const QString& error,
                      const QString&) {
            lines << kind + QLatin1Char('|') + source + QLatin1Char('|') + error;
        };
    }
};

TEST(BootSequenceTest, StepsRunByTheirPlaceAndAFailureIsLoggedBeforeTheNextRuns)
{
    QStringList ran;
    BootSequence steps;
    auto step = [&ran](const char* name) {
        return [&ran, name](ProviderContainer&) { ran << QString::fromLatin1(name); };
    };
    // Added out of order: their numbers decide; equal numbers keep the order of adding.
    steps.add(syncBootStep(7, QStringLiteral("boot/windowBoot"), step("window")));
    steps.add(syncBootStep(1, QStringLiteral("boot/backupScheduler"), [&ran](ProviderContainer&) {
        ran << QStringLiteral("backup");
        throw std::runtime_error("scheduler broke");
    }));
    steps.add(syncBootStep(2, QStringLiteral("boot/activeCurrency"), step("currency")));
    steps.add(syncBootStep(7, QStringLiteral("boot/second7"), step("second7")));
    steps.add(BootStep{3, QStringLiteral("boot/genericWiringFailed"),
                       [&ran](ProviderContainer&) -> QCoro::Task<> {
                           ran << QStringLiteral("wiring");
                           co_return;
                       }});

    ProviderContainer container;
    Logged logged;
    QCoro::waitFor(steps.run(container, logged.logger()));

    EXPECT_EQ(ran, (QStringList{QStringLiteral("backup"), QStringLiteral("currency"),
                                QStringLiteral("wiring"), QStringLiteral("window"),
                                QStringLiteral("second7")}));
    EXPECT_EQ(logged.lines,
              QStringList{QStringLiteral("app|boot/backupScheduler|scheduler broke")});
}

TEST(BootSequenceTest, AFailingAwaitedStepAndAnUnknownThrowAreBothLogged)
{
    BootSequence steps;
    steps.add(BootStep{10, QStringLiteral("boot/wmsSeed"), [](ProviderContainer&) -> QCoro::Task<> {
                           throw std::runtime_error("seed failed");
                           co_return;
                       }});
    steps.add(syncBootStep(11, QStringLiteral("boot/recurringExpenses"),
                           [](ProviderContainer&) { throw 42; }));
    bool lastRan = false;
    steps.add(syncBootStep(12, QStringLiteral("boot/router"),
                           [&lastRan](ProviderContainer&) { lastRan = true; }));

    ProviderContainer container;
    Logged logged;
    QCoro::waitFor(steps.run(container, logged.logger()));

    EXPECT_TRUE(lastRan);
    EXPECT_EQ(logged.lines,
              (QStringList{QStringLiteral("app|boot/wmsSeed|seed failed"),
                           QStringLiteral("app|boot/recurringExpenses|unknown error")}));
}

TEST(BootSequenceTest, WithoutALoggerFailuresGoToTheErrorLog)
{
    BootSequence steps;
    steps.add(syncBootStep(1, QStringLiteral("boot/backupScheduler"),
                           [](ProviderContainer&) { throw std::runtime_error("nope"); }));
    const int before = pendingErrorCount();
    ProviderContainer container;
    QCoro::waitFor(steps.run(container));
    EXPECT_EQ(pendingErrorCount(), before + 1);
}

TEST(BootSequenceTest, TheCoreStepsAreAddedOnceInTheirPlaces)
{
    BootSequence steps;
    registerCoreBootSteps(steps);
    registerCoreBootSteps(steps);
    QStringList sources;
    QList<int> orders;
    for (const BootStep& step : steps.steps()) {
        sources << step.source;
        orders << step.order;
    }
    EXPECT_EQ(
        sources,
        (QStringList{QStringLiteral("boot/activeCurrency"),
                     QStringLiteral("boot/offlineImageDownload"), QStringLiteral("boot/windowBoot"),
                     QStringLiteral("boot/wmsSeed"), QStringLiteral("boot/router")}));
    EXPECT_EQ(orders, (QList<int>{2, 6, 7, 10, 12}));
}

TEST(BootSequenceTest, CriticalMessagesReachTheErrorLogAsPlatformErrors)
{
    installErrorHooks();
    installErrorHooks();
    const int before = pendingErrorCount();
    qWarning("only a warning");
    EXPECT_EQ(pendingErrorCount(), before);
    qCritical("something critical");
    EXPECT_EQ(pendingErrorCount(), before + 1);
}

TEST(BootSequenceTest, ThePreRunStepsRepairADamagedPreferencesFileBeforeAnyoneReadsIt)
{
    testing::TempFolders folders;
    const QString file = PreferencesSanitizer::defaultLocations().supportFile;
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(R"({"locale": {"t":"string","v":"ar"}, "navRailCollapsed": tr)");
    damaged.close();

    QStringList order;
    beforeRunSteps().push_back(PreRunStep{
        QStringLiteral("store"), [&order, file] {
            // The store is chosen after the file is sound again.
            QFile f(file);
            const bool sound = f.open(QIODevice::ReadOnly)
                               && PreferencesSanitizer::damageOf(f.readAll()).isEmpty();
            order << (sound ? QStringLiteral("store") : QStringLiteral("store-too-early"));
        }});
    beforeRunSteps().push_back(
        PreRunStep{QStringLiteral("throws"), [] { throw std::runtime_error("no store"); }});
    beforeRunSteps().push_back(
        PreRunStep{QStringLiteral("after"), [&order] { order << QStringLiteral("after"); }});
    runPreRunSteps();
    beforeRunSteps().clear();

    QFile repaired(file);
    ASSERT_TRUE(repaired.open(QIODevice::ReadOnly));
    EXPECT_TRUE(PreferencesSanitizer::damageOf(repaired.readAll()).isEmpty());
    const QStringList backups = QFileInfo(file).dir().entryList(
        {QFileInfo(file).fileName() + QStringLiteral(".corrupt_*.bak")});
    EXPECT_EQ(backups.size(), 1);
    EXPECT_EQ(order, (QStringList{QStringLiteral("store"), QStringLiteral("after")}));
    EXPECT_EQ(appVersion(), QStringLiteral("1.0.0"));
}

} // namespace
} // namespace varnek
