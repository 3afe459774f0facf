#include "core/services/window_service.h"

#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <exception>

#include "core/providers/app_providers.h"
#include "platform/detached_task.h"
#include "platform/method_channel.h"
#include "platform/preferences.h"

namespace varnek {
namespace {

struct ServiceState
{
    QPointer<ChannelMessenger> messenger;
    WindowService::PreferencesSource prefs;
    std::function<void(bool)> mirror;
    quint64 mirrorOwner = 0;
};

ServiceState& serviceState()
{
    static ServiceState state;
    return state;
}

std::shared_ptr<Preferences> preferences()
{
    const auto& source = serviceState().prefs;
    return source ? source() : obtainAppPreferences();
}

// A missing host, a channel without the method and an error answer all count as failure.
QCoro::Task<MethodResult> callHost(QString method, QVariant arguments = {})
{
    QPointer<ChannelMessenger> messenger = serviceState().messenger;
    if (!messenger)
        co_return MethodResult::error(QStringLiteral("no-host"),
                                      QStringLiteral("no window channel"));
    MethodChannel channel(*messenger, WindowService::kChannelName);
    auto pending = channel.invokeMethod(std::move(method), std::move(arguments));
    co_return co_await std::move(pending);
}

QCoro::Task<> applyAndMirror(std::weak_ptr<WindowFullscreenNotifier> target)
{
    auto applying = WindowService::applyStartupPreference();
    const bool fullscreen = co_await std::move(applying);
    if (auto notifier = target.lock())
        notifier->set(fullscreen);
}

} // namespace

void WindowService::install(ChannelMessenger* messenger, PreferencesSource prefs)
{
    serviceState().messenger = messenger;
    serviceState().prefs = std::move(prefs);
}

ObservableFlag& WindowService::isFullscreenNotifier()
{
    static ObservableFlag flag;
    return flag;
}

void WindowService::setFullscreenMirror(std::function<void(bool)> mirror)
{
    serviceState().mirror = std::move(mirror);
}

QCoro::Task<> WindowService::setFullscreen(bool fullscreen)
{
    isFullscreenNotifier().setValue(fullscreen);
    if (const auto mirror = serviceState().mirror)
        mirror(fullscreen);
    auto applying = callHost(QStringLiteral("setFullscreen"), fullscreen);
    co_await std::move(applying);
    // Stored whatever the host answered: the buttons already show the requested state.
    try {
        if (auto prefs = preferences(); prefs && !prefs->setBool(kFullscreenKey, fullscreen))
            reportRefusedPreference(QStringLiteral("window"), kFullscreenKey);
    } catch (const std::exception&) {}
}

QCoro::Task<bool> WindowService::isFullscreen()
{
    auto asking = callHost(QStringLiteral("isFullscreen"));
    const MethodResult answer = co_await std::move(asking);
    const QVariant& value = answer.value();
    const bool readable = answer.isSuccess()
                          && (value.isNull() || value.typeId() == QMetaType::Bool);
    if (!readable)
        co_return isFullscreenNotifier().value();
    const bool fullscreen = !value.isNull() && value.toBool();
    isFullscreenNotifier().setValue(fullscreen);
    co_return fullscreen;
}

QCoro::Task<> WindowService::minimize()
{
    auto calling = callHost(QStringLiteral("minimize"));
    co_await std::move(calling);
}

QCoro::Task<> WindowService::close()
{
    auto calling = callHost(QStringLiteral("close"));
    co_await std::move(calling);
}

QCoro::Task<> WindowService::handleEscape()
{
    auto asking = isFullscreen();
    if (co_await std::move(asking)) {
        auto leaving = setFullscreen(false);
        co_await std::move(leaving);
    } else {
        auto minimising = minimize();
        co_await std::move(minimising);
    }
}

QCoro::Task<bool> WindowService::applyStartupPreference()
{
    bool fullscreen = true;
    try {
        if (auto prefs = preferences())
            fullscreen = prefs->getBool(kFullscreenKey).value_or(true);
    } catch (const std::exception&) {
        fullscreen = true;
    }
    if (fullscreen) {
        auto entering = setFullscreen(true);
        co_await std::move(entering);
    } else {
        // The window stays as the host opened it.
        isFullscreenNotifier().setValue(false);
    }
    co_return fullscreen;
}

const NotifierProvider<WindowFullscreenNotifier> windowFullscreenProvider(
    QStringLiteral("windowFullscreenProvider"),
    [](Ref&) { return std::make_shared<WindowFullscreenNotifier>(); });

const Provider<WindowBoot> windowBootProvider(QStringLiteral("windowBootProvider"), [](Ref& ref) {
    std::weak_ptr<WindowFullscreenNotifier> target = ref.notifier(windowFullscreenProvider);
    auto& state = serviceState();
    const quint64 owner = ++state.mirrorOwner;
    WindowService::setFullscreenMirror([target](bool fullscreen) {
        if (auto notifier = target.lock())
            notifier->set(fullscreen);
    });
    // Only this holder's own mirror is emptied: a newer holder may have put its own.
    ref.onDispose([owner] {
        if (serviceState().mirrorOwner == owner)
            WindowService::setFullscreenMirror({});
    });
    QTimer::singleShot(
        0, [target] { runDetached(QStringLiteral("boot/windowBoot"), applyAndMirror(target)); });
    return WindowBoot{};
});

} // namespace varnek
