#include "features/employees/ui/employee_messages.h"

#include "core/ui/material_icon.h"
#include "core/ui/toast.h"

namespace varnek {

void showEmployeeMessage(QWidget* context, const QString& text, EmployeeMessageKind kind)
{
    const bool error = kind == EmployeeMessageKind::error;
    Toast::withAction(context, QString(),
                      materialIcon(error ? u"error" : u"check_circle", Qt::black),
                      QColor::fromRgba(error ? Toast::kErrorColor : Toast::kSuccessColor), text, {},
                      Toast::kActionDuration);
}

} // namespace varnek
