#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPixmapCache>
#include <QPushButton>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <stdexcept>

#include "composition/root_view.h"
#include "core/auth/auto_lock_service.h"
#include "core/boot/boot_steps.h"
#include "core/database/app_database.h"
#include "core/l10n/current_language.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "core/router/app_routes.h"
#include "core/theme/app_theme.h"
#include "features/auth/lock_screen_gate.h"
#include "platform/app_folders.h"
#include "platform/app_router.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "shared/widgets/auto_lock_wrapper.h"
#include "shared/widgets/friendly_error_view.h"
#include "shared/widgets/secret_prompt_dialog.h"
#include "shared/widgets/store_unavailable_view.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

class RootViewTest : public ::testing::Test
{
protected:
    RootViewTest() { resetAppPreferencesForTesting(); }
    ~RootViewTest() override { resetAppPreferencesForTesting(); }

    RootView::Options options(const BootSequence* steps = nullptr)
    {
        auto prefs = m_prefs;
        RootView::Options o;
        o.overrides.push_back(preferencesObtainerProvider.overrideWithValue(
            [prefs]() -> QCoro::Task<std::shared_ptr<Preferences>> { co_return prefs; }));
        o.afterFirstFrame = steps;
        return o;
    }

    testing::TempFolders m_folders;
    QTemporaryDir m_dir;
    std::shared_ptr<Preferences> m_prefs = std::make_shared<Preferences>(
        m_dir.filePath(QStringLiteral("preferences.json")));
};

TEST_F(RootViewTest, TheStoredLanguageSetsTheDirectionAndTheLanguageCode)
{
    struct Case
    {
        const char* stored;
        const char* code;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {"ar_MA", "ar", Qt::RightToLeft},
        {"fr", "fr", Qt::LeftToRight},
        {"en_US", "en", Qt::LeftToRight},
        {nullptr, "en", Qt::LeftToRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        resetAppPreferencesForTesting();
        m_prefs->remove(QStringLiteral("locale"));
        if (c.stored)
            m_prefs->setString(QStringLiteral("locale"), QString::fromLatin1(c.stored));
        // Start from the opposite direction so that a view that sets nothing is caught.
        QApplication::setLayoutDirection(c.direction == Qt::RightToLeft ? Qt::LeftToRight
                                                                        : Qt::RightToLeft);
        setCurrentLanguageCode(QStringLiteral("xx"));
        RootView view(options());
        ASSERT_TRUE(testing::waitUntil([&] {
            return view.container().read(sharedPreferencesProvider).hasValue()
                   && currentLanguageCode() == QLatin1String(c.code);
        }));
        EXPECT_EQ(QApplication::layoutDirection(), c.direction);
        EXPECT_EQ(view.locale().name().left(2), QString::fromLatin1(c.code));
    }
}

TEST_F(RootViewTest, ChangingTheLanguageOrFastModeAppliesAtOnce)
{
    RootView view(options());
    ASSERT_TRUE(testing::waitUntil(
        [&] { return view.container().read(sharedPreferencesProvider).hasValue(); }));
    view.container().notifier(localeProvider)->setLocale(QStringLiteral("ar"));
    EXPECT_EQ(currentLanguageCode(), QStringLiteral("ar"));
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    view.container().notifier(localeProvider)->setLocale(QStringLiteral("fr_MA"));
    EXPECT_EQ(currentLanguageCode(), QStringLiteral("fr"));
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);

    EXPECT_TRUE(AppTheme::effectsEnabled());
    m_prefs->setBool(QStringLiteral("ui_fast_performance_mode_v1"), true);
    view.container().invalidate(sharedPreferencesProvider);
    ASSERT_TRUE(testing::waitUntil([] { return !AppTheme::effectsEnabled(); }));
    EXPECT_FALSE(AppTheme::motionEnabled());
}

TEST_F(RootViewTest, SignedOutItOpensTheLoginPageAndRunsTheStartUpStepsOnce)
{
    int runs = 0;
    BootSequence steps;
    steps.add(
        syncBootStep(1, QStringLiteral("boot/count"), [&runs](ProviderContainer&) { ++runs; }));
    RootView view(options(&steps));
    EXPECT_EQ(view.container().read(routerProvider)->currentLocation(), QStringLiteral("/login"));
    EXPECT_EQ(runs, 0);

    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(testing::waitUntil([&] { return runs == 1; }));
    view.hide();
    view.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(view.startedBootSteps());
}

TEST_F(RootViewTest, ComingBackRunsTheResumeStepsAndGoingAwayEmptiesThePictureCache)
{
    int resumed = 0;
    BootSequence whenResumed;
    whenResumed.add(syncBootStep(1, QStringLiteral("boot/catchUp"),
                                 [](ProviderContainer&) { throw std::runtime_error("offline"); }));
    whenResumed.add(syncBootStep(2, QStringLiteral("boot/engineDrain"),
                                 [&resumed](ProviderContainer&) { ++resumed; }));
    RootView::Options o = options();
    o.whenResumed = &whenResumed;
    RootView view(std::move(o));

    // Only a return from elsewhere counts, and a failing step does not stop the next.
    view.applicationStateChanged(Qt::ApplicationInactive);
    view.applicationStateChanged(Qt::ApplicationInactive);
    view.applicationStateChanged(Qt::ApplicationActive);
    view.applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(testing::waitUntil([&] { return resumed == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(resumed, 1);

    QPixmap picture(8, 8);
    picture.fill(Qt::red);
    const QString key = QStringLiteral("root-view-test");
    for (const Qt::ApplicationState away :
         {Qt::ApplicationInactive, Qt::ApplicationHidden, Qt::ApplicationSuspended}) {
        view.applicationStateChanged(Qt::ApplicationActive);
        QPixmapCache::insert(key, picture);
        view.applicationStateChanged(away);
        QPixmap found;
        // Losing the focus keeps the pictures; leaving the screen lets them go.
        EXPECT_EQ(QPixmapCache::find(key, &found), away == Qt::ApplicationInactive) << int(away);
    }
}

TEST_F(RootViewTest, PagesSitUnderTheLockScreenAndTheActivityWatcher)
{
    RootView view(options());
    auto* gate = qobject_cast<LockScreenGate*>(view.routerView()->parentWidget());
    ASSERT_NE(gate, nullptr);
    EXPECT_NE(qobject_cast<AutoLockWrapper*>(gate->parentWidget()), nullptr);
    EXPECT_TRUE(view.container()
                    .read(pageRegistryProvider)
                    ->contains(QStringLiteral("PosLockSettingsPage")));

    // The first frame starts the lock's timers.
    EXPECT_FALSE(view.container().exists(autoLockServiceProvider));
    view.show();
    ASSERT_TRUE(
        testing::waitUntil([&] { return view.container().exists(autoLockServiceProvider); }));
}

TEST_F(RootViewTest, TheFirstRunAdministratorReachesTheShellAndIsAskedForAPassword)
{
    RootView::Options o = options();
    o.overrides.push_back(secureStoreProvider.overrideWithValue(
        std::shared_ptr<SecureStore>(std::make_shared<MemorySecureStore>())));
    RootView view(std::move(o));
    view.resize(1280, 800);
    view.show();
    auto auth = view.container().notifier(authProvider);
    testing::rethrowFailure(auth->ready());
    ASSERT_TRUE(QCoro::waitFor(auth->login(QStringLiteral("admin"), QString())));

    const auto router = view.container().read(routerProvider);
    ASSERT_TRUE(
        testing::waitUntil([&] { return router->currentLocation() != QStringLiteral("/login"); }));
    SecretPromptDialog* prompt = nullptr;
    ASSERT_TRUE(testing::waitUntil(
        [&] { return (prompt = view.findChild<SecretPromptDialog*>()) != nullptr; }));
    testing::pumpEvents(100);
    if (const QString dir = qEnvironmentVariable("VARNEK_SHOTS_DIR"); !dir.isEmpty()) {
        view.grab().save(dir + QStringLiteral("/first_run_shell.png"));
        prompt->grab().save(dir + QStringLiteral("/first_run_prompt.png"));
    }
    prompt->reject();
}

// A page that throws while it is built is replaced by the friendly error view, whose
// button repairs the preferences and goes back where the user was.
TEST_F(RootViewTest, APageThatThrowsShowsTheFriendlyErrorViewWithTheRepair)
{
    int repairs = 0;
    RootView::Options o = options();
    o.overrides.push_back(preferencesRepairProvider.overrideWithValue(
        PreferencesRepair([&repairs]() -> QCoro::Task<> {
            ++repairs;
            co_return;
        })));
    RootView view(std::move(o));
    view.container()
        .read(pageRegistryProvider)
        ->add(QStringLiteral("BrokenPage"), [](const RouteMatch&) -> QWidget* {
            throw std::runtime_error("no such table: widgets");
        });
    const auto router = view.container().read(routerProvider);
    const QString before = router->currentLocation();
    ASSERT_TRUE(pushRegisteredPage(view.container(), QStringLiteral("BrokenPage")));

    auto* box = qobject_cast<FriendlyErrorBox*>(view.routerView()->currentPage());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->details().errorText, QStringLiteral("no such table: widgets"));
    EXPECT_TRUE(box->detailLabel()->text().contains(QStringLiteral("BrokenPage")));
    box->repairButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return repairs == 1 && !router->canPop(); }));
    EXPECT_EQ(router->currentLocation(), before);
}

// A store file that cannot be opened is said so, with its path and what to do, instead of
// a login page without users; the file stays exactly as it was.
TEST_F(RootViewTest, AStoreThatCannotBeOpenedSaysWhatIsWrongAndLeavesTheFileAlone)
{
    using Problem = StoreOpenFailure::Problem;
    const QString path = AppFolders::support() + QLatin1Char('/') + AppDatabase::defaultFileName;
    QByteArray damaged;
    {
        // A real store whose schema page is overwritten: its header still reads.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1);", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        damaged = file.readAll();
        file.close();
        ASSERT_GT(damaged.size(), 4096);
        for (int i = 100; i < 4096; ++i)
            damaged[i] = char(0xA5);
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
    }
    struct Case
    {
        const char* name;
        std::function<void()> make;
        Problem problem;
    };
    const auto writeFile = [&path](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    const Case cases[] = {
        {"folder in its place", [&] { QDir().mkpath(path); }, Problem::folderInPlace},
        {"not a database", [&] { writeFile(QByteArray("name,price\nbread,2.50\n").repeated(300)); },
         Problem::notADatabase},
        {"damaged", [&] { writeFile(damaged); }, Problem::damaged},
        {"from a newer version",
         [&path] {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); PRAGMA user_version = 500;", nullptr,
                                    nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         },
         Problem::newerVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetAppPreferencesForTesting();
        c.make();
        QFile original(path);
        const QByteArray bytes = original.open(QIODevice::ReadOnly) ? original.readAll()
                                                                    : QByteArray();
        original.close();
        {
            RootView view(options());
            view.resize(1000, 700);
            view.show();
            ASSERT_TRUE(testing::waitUntil([&] { return view.storeUnavailableView() != nullptr; }));
            StoreUnavailableView* shown = view.storeUnavailableView();
            EXPECT_EQ(shown->failure().problem, c.problem);
            EXPECT_TRUE(shown->isVisible());
            EXPECT_FALSE(view.routerView()->isVisible());
            EXPECT_TRUE(shown->pathLabel()->text().contains(path));
            EXPECT_EQ(shown->reasonLabel()->text(),
                      StoreUnavailableView::reasonText(shown->failure()));
            if (const QString dir = qEnvironmentVariable("VARNEK_SHOTS_DIR"); !dir.isEmpty())
                view.grab().save(dir
                                 + QStringLiteral("/store_unavailable_%1.png")
                                       .arg(QString::fromLatin1(c.name).replace(' ', '_')));
        }
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm")));
        if (QFileInfo(path).isDir()) {
            QDir(path).removeRecursively();
        } else {
            QFile after(path);
            ASSERT_TRUE(after.open(QIODevice::ReadOnly));
            EXPECT_EQ(after.readAll(), bytes);
            after.close();
            QFile::remove(path);
        }
    }
}

// A support folder that cannot be made (a file stands where one of its parents should be)
// is named on screen with what to do, instead of a login page without users.
TEST_F(RootViewTest, ASupportFolderThatCannotBeMadeIsNamedOnScreen)
{
    const QString blocker = m_folders.root() + QStringLiteral("/blocked");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    AppFolders::overrideRoot(blocker + QStringLiteral("/varnek"));
    RootView view(options());
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(testing::waitUntil([&] { return view.storeUnavailableView() != nullptr; }));
    const StoreUnavailableView* shown = view.storeUnavailableView();
    EXPECT_EQ(shown->failure().problem, StoreOpenFailure::Problem::folderUnusable);
    EXPECT_TRUE(shown->pathLabel()->text().contains(blocker + QStringLiteral("/varnek")));
    EXPECT_EQ(shown->actionLabel()->text(), StoreUnavailableView::actionText(shown->failure()));
    AppFolders::overrideRoot(m_folders.root());
}

// Once what was wrong is put right, trying again opens the store and shows the pages.
TEST_F(RootViewTest, TryingAgainAfterTheProblemIsGoneOpensTheStore)
{
    const QString path = AppFolders::support() + QLatin1Char('/') + AppDatabase::defaultFileName;
    ASSERT_TRUE(QDir().mkpath(path));
    RootView view(options());
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(testing::waitUntil([&] { return view.storeUnavailableView() != nullptr; }));
    ASSERT_TRUE(QDir(path).removeRecursively());
    view.storeUnavailableView()->retryButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return view.storeUnavailableView() == nullptr; }));
    EXPECT_TRUE(view.routerView()->isVisible());
    EXPECT_TRUE(QFileInfo(path).isFile());
}

} // namespace
} // namespace varnek
