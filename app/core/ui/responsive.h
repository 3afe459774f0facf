#pragma once

// Window-width classes for layouts that switch between a phone-like and a desktop form.

class QWidget;

namespace varnek {

// Tablet exists for layouts that may want it one day; no width produces it.
enum class DeviceType { mobile, tablet, desktop };

class Responsive
{
public:
    Responsive() = delete;

    static constexpr double kDesktopMinWidth = 700;

    // Below 700 logical pixels: mobile; 700 or more: desktop.
    static DeviceType deviceTypeForWidth(double width);
    // By the width of the widget's window (a null widget counts as a desktop window).
    static DeviceType deviceType(const QWidget* widget);
    static bool isMobile(const QWidget* widget);
    static bool isDesktop(const QWidget* widget);
};

} // namespace varnek
