#include "composition/pre_run.h"

#include "core/providers/app_providers.h"
#include "features/updates/update_providers.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPixmapCache>

#include <exception>

#include "core/boot/app_process.h"
#include "core/boot/tls_trust.h"
#include "core/diagnostics/error_log.h"
#include "core/diagnostics/prefs_sanitizer.h"
#include "platform/app_folders.h"
#include "platform/atomic_file.h"

namespace varnek {

namespace {

QtMessageHandler g_previousHandler = nullptr;
bool g_hooksInstalled = false;
thread_local bool t_inHook = false;

void passOn(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

void errorHook(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool fatal = type == QtFatalMsg;
    // Whatever logging itself reports must not come back here.
    if ((type != QtCriticalMsg && !fatal) || t_inHook) {
        passOn(type, context, message);
        return;
    }
    t_inHook = true;
    QString where;
    if (context.file)
        where = QStringLiteral("%1:%2").arg(QString::fromUtf8(context.file)).arg(context.line);
    const std::optional<QString> stack = where.isEmpty() ? std::optional<QString>()
                                                         : std::optional<QString>(where);
    if (fatal) {
        // The process ends once the handlers are done: the row is written now, before the
        // handler below may end it, and Qt's abort follows.
        if (!logErrorNow(QStringLiteral("platform"), QStringLiteral("uncaught"), message, stack))
            logError(QStringLiteral("platform"), QStringLiteral("uncaught"), message, stack);
        t_inHook = false;
        passOn(type, context, message);
        return;
    }
    passOn(type, context, message);
    logError(QStringLiteral("platform"), QStringLiteral("uncaught"), message, stack);
    t_inHook = false;
}

// A step that escapes its own handling ends here, as in the entry's guarded zone.
void guarded(const QString& name, const std::function<void()>& run)
{
    try {
        run();
    } catch (const std::exception& e) {
        qDebug().noquote() << "🛑 Uncaught zone error: " << name << e.what();
    } catch (...) {
        qDebug().noquote() << "🛑 Uncaught zone error: " << name;
    }
}

} // namespace

std::vector<PreRunStep>& beforeRunSteps()
{
    static std::vector<PreRunStep> steps;
    return steps;
}

void installErrorHooks()
{
    if (g_hooksInstalled)
        return;
    g_hooksInstalled = true;
    g_previousHandler = qInstallMessageHandler(&errorHook);
}

void runPreRunSteps()
{
    startBootStopwatch();
    // Before anything writes there: what a write cut short by a crash left behind.
    guarded(QStringLiteral("interruptedWrites"),
            [] { removeInterruptedWrites(AppFolders::support()); });
    guarded(QStringLiteral("prefs_sanitizer"), [] { PreferencesSanitizer::sanitizeOnBoot(); });
    for (const PreRunStep& step : beforeRunSteps())
        guarded(step.name, step.run);
    // Before any HTTP client exists: each one starts from the default configuration.
    guarded(QStringLiteral("tlsTrust"), [] { installVarnekTrust(); });
    guarded(QStringLiteral("errorHooks"), [] {
        installErrorLogSink();
        installErrorHooks();
    });
    // The picture cache stays small during the boot; the root view sets its own limit.
    QPixmapCache::setCacheLimit(48 * 1024);
    guarded(QStringLiteral("appVersion"), [] {
        const QString version = QCoreApplication::applicationVersion().trimmed();
        if (!version.isEmpty())
            setAppVersion(version);
    });
    // The maker's API host is a setting of the installation; none set, nothing is asked.
    guarded(QStringLiteral("vendorApi"),
            [] { applyVendorApiSetting(obtainAppPreferences().get()); });
}

} // namespace varnek
