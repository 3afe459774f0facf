#include "composition/root_view.h"

#include <QApplication>
#include <QPalette>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "composition/app_engine.h"
#include "composition/core_boot_steps.h"
#include "composition/feature_pages.h"
#include "core/boot/app_process.h"
#include "core/boot/boot_steps.h"
#include "core/database/app_database.h"
#include "core/l10n/current_language.h"
#include "core/providers/app_providers.h"
#include "core/router/app_routes.h"
#include "core/services/window_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/brand_color.h"
#include "core/ui/ui_preferences.h"
#include "features/auth/first_password_prompt.h"
#include "features/auth/lock_screen_gate.h"
#include "platform/app_router.h"
#include "platform/detached_task.h"
#include "platform/preferences.h"
#include "platform/router_view.h"
#include "shared/widgets/auto_lock_wrapper.h"
#include "shared/widgets/main_shell/main_shell.h"
#include "shared/widgets/modal_scrim.h"
#include "shared/widgets/on_screen_keyboard/caret_to_end_on_focus_scope.h"
#include "shared/widgets/on_screen_keyboard/draggable_keyboard.h"
#include "shared/widgets/on_screen_keyboard/on_screen_keyboard_scope.h"
#include "shared/widgets/store_unavailable_view.h"

namespace varnek {

namespace {

// The picture cache while fast mode is on, and otherwise (in KiB).
constexpr int kFastPixmapCacheKb = 24 * 1024;
constexpr int kPixmapCacheKb = 64 * 1024;

} // namespace

RootView::RootView(Options options, QWidget* parent)
    : QWidget(parent),
      m_container(std::make_unique<ProviderContainer>(std::move(options.overrides))),
      m_afterFirstFrame(options.afterFirstFrame), m_whenResumed(options.whenResumed)
{
    setObjectName(QStringLiteral("varnekRootView"));
    // The desktop's own brightness, taken before any theme of ours replaces the palette.
    m_systemDark = QApplication::palette().color(QPalette::Window).lightness() < 128;

    ProviderContainer* container = m_container.get();
    // Every signed-in page is framed by the main shell.
    const auto registry = container->read(pageRegistryProvider);
    if (!registry->shell()) {
        registry->setShell([container](const RouteMatch&, QWidget* pageArea) -> QWidget* {
            return MainShell::create(*container, container->read(routerProvider).get(), pageArea);
        });
    }
    // The features' screens; a registry filled beforehand (tests) keeps its own.
    registerFeaturePages(*registry, *container);
    // An account signed in without a password is asked for one at once.
    m_firstPassword = new FirstPasswordPrompt(*container, this);
    // Every modal dialog dims the window it stands over.
    new ModalScrim(this);

    applyLook();
    const auto look = [this](const auto&) { applyLook(); };
    m_subscriptions.push_back(container->listen(localeProvider, look));
    m_subscriptions.push_back(container->listen(themeModeProvider, look));
    m_subscriptions.push_back(container->listen(brandColorProvider, look));
    m_subscriptions.push_back(container->listen(textScaleProvider, look));
    m_subscriptions.push_back(container->listen(fastPerformanceModeProvider, look));

    // Escape leaves full screen, or minimises a window that is not full screen.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this,
            [] { runDetached(QStringLiteral("rootView/escape"), WindowService::handleEscape()); });

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_appState = app->applicationState();
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &RootView::applicationStateChanged);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::shared_ptr<AppRouter> router = container->read(routerProvider);
    m_routerView = new RouterView(*router);
    // Every page sits under the lock screen, and both under the activity watcher.
    m_lockWrapper = new AutoLockWrapper(*container, new LockScreenGate(*container, m_routerView));
    layout->addWidget(m_lockWrapper);
    if (router->currentLocation().isEmpty())
        router->go(QStringLiteral("/"));

    // A store that cannot be opened is said so, instead of pages that would show it empty.
    m_subscriptions.push_back(container->listen(
        storeOpeningProvider,
        [this](const AsyncValue<StoreOpenFailure>&) { storeOpeningChanged(); }, true));
}

void RootView::storeOpeningChanged()
{
    const AsyncValue<StoreOpenFailure>& opening = m_container->read(storeOpeningProvider);
    // While it opens (again) the last answer stays on screen.
    if (opening.isLoading())
        return;
    const StoreOpenFailure* failure = opening.valueOrNull();
    if (!failure || failure->ok()) {
        if (m_storeUnavailable) {
            delete m_storeUnavailable.data();
            m_lockWrapper->show();
        }
        return;
    }
    delete m_storeUnavailable.data();
    ProviderContainer* container = m_container.get();
    m_storeUnavailable = new StoreUnavailableView(*failure, [container] {
        // A new handle opens the file again; whatever reads the store reads it anew.
        container->invalidate(databaseProvider);
    });
    m_lockWrapper->hide();
    layout()->addWidget(m_storeUnavailable);
}

RootView::~RootView()
{
    // The pages and the shell point into the container, and the router view needs its
    // router: both go before the container does.
    delete m_storeUnavailable.data();
    delete m_lockWrapper.data();
    delete m_routerView.data();
    delete m_keyboardScope.data();
    delete m_caretScope.data();
    delete m_firstPassword.data();
    m_subscriptions.clear();
    // The store's database finishes what it was doing (its opening included) before the
    // program ends: its worker threads must not outlive the process's own data.
    if (m_container->exists(databaseProvider)) {
        if (const auto db = m_container->read(databaseProvider))
            QCoro::waitFor(db->close());
    }
    m_container.reset();
}

QString RootView::canonicalLanguage(const QString& locale)
{
    static const QRegularExpression separator(QStringLiteral("[_-]"));
    const QString code = locale.trimmed().section(separator, 0, 0).toLower();
    return code.isEmpty() ? QStringLiteral("en") : code;
}

void RootView::applyLook()
{
    ProviderContainer& c = *m_container;
    const bool fast = c.read(fastPerformanceModeProvider);
    AppTheme::setMotionEnabled(!fast);
    AppTheme::setEffectsEnabled(!fast);
    QPixmapCache::setCacheLimit(fast ? kFastPixmapCacheKb : kPixmapCacheKb);

    const QString code = canonicalLanguage(c.read(localeProvider));
    setCurrentLanguageCode(code);
    const QColor brand = c.read(brandColorProvider);
    const ThemeMode mode = c.read(themeModeProvider);
    const bool dark = mode == ThemeMode::dark || (mode == ThemeMode::system && m_systemDark);
    ThemeData theme = dark ? AppTheme::darkTheme(code, brand) : AppTheme::lightTheme(code, brand);
    // The app's text scale replaces the desktop's for every text.
    const double scale = c.read(textScaleProvider);
    if (scale > 0 && !qFuzzyCompare(scale, 1.0)) {
        if (theme.font.pixelSize() > 0)
            theme.font.setPixelSize(qMax(1, qRound(theme.font.pixelSize() * scale)));
        else if (theme.font.pointSizeF() > 0)
            theme.font.setPointSizeF(theme.font.pointSizeF() * scale);
    }
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        AppTheme::applyTheme(*app, theme);
    QApplication::setLayoutDirection(code == QLatin1String("ar") ? Qt::RightToLeft
                                                                 : Qt::LeftToRight);
    setLocale(QLocale(code));
}

void RootView::applicationStateChanged(Qt::ApplicationState state)
{
    const Qt::ApplicationState previous = m_appState;
    m_appState = state;
    if (state == previous)
        return;
    switch (state) {
    case Qt::ApplicationActive:
        // Back in front: each resume step starts its work under its own guard.
        if (m_whenResumed)
            runDetached(QStringLiteral("boot/resumed"), m_whenResumed->run(*m_container));
        break;
    case Qt::ApplicationSuspended:
    case Qt::ApplicationHidden:
        // Out of sight (a desktop reports hidden, a tablet suspended): the pictures can be
        // decoded again when they are needed.
        QPixmapCache::clear();
        break;
    case Qt::ApplicationInactive: break;
    }
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_keyboardScope && window()) {
        // Installed once, for the window the root view lives in.
        ProviderContainer* container = m_container.get();
        m_keyboardScope = new OnScreenKeyboardScope(window());
        m_keyboardScope->setEnabledSource(
            [container] { return container->read(onScreenKeyboardEnabledProvider); });
        QPointer<OnScreenKeyboardScope> scope = m_keyboardScope;
        m_subscriptions.push_back(
            container->listen(onScreenKeyboardEnabledProvider, [scope](const bool&) {
                if (scope)
                    scope->enabledChanged();
            }));
        m_caretScope = new CaretToEndOnFocusScope(this);
    }
    if (m_firstFrameScheduled)
        return;
    m_firstFrameScheduled = true;
    // Shown and laid out; the next turn of the loop follows the first paint.
    QPointer<RootView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->afterFirstFrame();
    });
}

void RootView::afterFirstFrame()
{
    if (m_firstFrameDone)
        return;
    m_firstFrameDone = true;
    setBootElapsedMs(bootStopwatchMs());
    QPointer<RootView> self(this);
    setRootContextResolver([self]() -> QWidget* { return self ? self->window() : nullptr; });
    if (m_afterFirstFrame)
        runDetached(QStringLiteral("boot/afterFirstFrame"), m_afterFirstFrame->run(*m_container));
}

// The entry of the app. The command-line arguments reach it with the project but change
// nothing: the app starts the same way whatever it is given.
QWidget* buildRootView(AppEngine& engine)
{
    Q_UNUSED(engine);
    registerCoreBootSteps(afterFirstFrameSteps());
    RootView::Options options;
    options.afterFirstFrame = &afterFirstFrameSteps();
    options.whenResumed = &whenResumedSteps();
    return new RootView(std::move(options));
}

} // namespace varnek
