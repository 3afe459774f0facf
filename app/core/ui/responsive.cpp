#include "core/ui/responsive.h"

#include <QWidget>

namespace varnek {

DeviceType Responsive::deviceTypeForWidth(double width)
{
    return width < kDesktopMinWidth ? DeviceType::mobile : DeviceType::desktop;
}

DeviceType Responsive::deviceType(const QWidget* widget)
{
    if (!widget)
        return DeviceType::desktop;
    return deviceTypeForWidth(widget->window()->width());
}

bool Responsive::isMobile(const QWidget* widget)
{
    return deviceType(widget) == DeviceType::mobile;
}

bool Responsive::isDesktop(const QWidget* widget)
{
    return deviceType(widget) == DeviceType::desktop;
}

} // namespace varnek
