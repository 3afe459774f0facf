#include "core/utils/fire_safely.h"

#include "platform/detached_task.h"

#include <exception>

namespace varnek {
namespace {

const QString kPushKind = QStringLiteral("push");

QCoro::Task<> guardedPush(PushAction action, QString tag)
{
    try {
        co_await action();
    } catch (const std::exception& e) {
        reportBackgroundError(kPushKind, tag, QString::fromUtf8(e.what()));
    } catch (...) {
        reportBackgroundError(kPushKind, tag, QStringLiteral("unknown error"));
    }
}

} // namespace

void fireSafely(PushAction action, QString tag)
{
    if (!action) {
        reportBackgroundError(kPushKind, tag, QStringLiteral("no action to run"));
        return;
    }
    // The returned task is dropped on purpose: QCoro tasks start eagerly and free themselves
    // when they finish, so the push goes on after this returns.
    [[maybe_unused]] auto running = guardedPush(std::move(action), std::move(tag));
}

} // namespace varnek
