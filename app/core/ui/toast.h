#pragma once

// Short feedback at the bottom of the window, above everything else: a record saved, an
// action failed. One toast at a time; a new one replaces the old at once, and a page change
// or a dialog removes it (`dismiss`). Callers pass their text already translated.

#include <QColor>
#include <QIcon>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace varnek {

// The display timer of a toast. Production uses a single-shot QTimer; tests install
// a manual one so that no test waits for seconds to pass.
class ToastTimer
{
public:
    virtual ~ToastTimer() = default;
    // Calls `fire` once after `duration`, unless this timer is destroyed first.
    virtual void start(std::chrono::milliseconds duration, std::function<void()> fire) = 0;
};
using ToastTimerFactory = std::function<std::unique_ptr<ToastTimer>()>;

class Toast
{
public:
    Toast() = delete;

    static constexpr QRgb kSuccessColor = 0xFF18A06A;
    static constexpr QRgb kInfoColor = 0xFF1E45E0;
    static constexpr QRgb kWarningColor = 0xFFD97706;
    static constexpr QRgb kErrorColor = 0xFFC2362F;
    static constexpr std::chrono::milliseconds kShortDuration{1800};
    static constexpr std::chrono::milliseconds kLongDuration{3000};
    static constexpr std::chrono::milliseconds kActionDuration{4000};

    static void success(QWidget* context, const QString& message);
    static void info(QWidget* context, const QString& message);
    static void warning(QWidget* context, const QString& message);
    static void error(QWidget* context, const QString& message);
    // A toast with a button; without an action the label alone shows no button.
    static void withAction(QWidget* context, const QString& actionLabel, const QIcon& icon,
                           const QColor& accentColor, const QString& message,
                           std::function<void()> onAction,
                           std::chrono::milliseconds duration = kActionDuration);

    // Removes the toast on screen at once, if any; the router calls it on every page change
    // and dialogs call it when they open and close.
    static void dismiss();

    // The toast on screen (its view widget, child of the window), or none.
    static QWidget* current();

    // Replaces how display timers are made; an empty factory restores the QTimer one.
    static void setTimerFactory(ToastTimerFactory factory);

    // The height covered at the bottom of `window` by a keyboard drawn over it (the
    // on-screen keyboard sets it); toasts keep 24 pixels above it.
    static void setBottomInset(QWidget* window, int pixels);

private:
    static void _show(QWidget* context, const QIcon& icon, const QColor& colour,
                      const QString& message, const QString& actionLabel,
                      std::chrono::milliseconds duration, std::function<void()> onAction);
    static void _dismiss();
};

} // namespace varnek
