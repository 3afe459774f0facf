#include "features/employees/ui/employee_messages.h"

#include "core/theme/vk_theme_tokens.h"
#include "core/ui/material_icon.h"
#include "core/ui/toast.h"

namespace varnek {

void showEmployeeMessage(QWidget* context, const QString& text, EmployeeMessageKind kind)
{
    const bool error = kind == EmployeeMessageKind::error;
    Toast::withAction(
        context, QString(), materialIcon(error ? u"error" : u"check_circle", Qt::black),
        error ? vk(context).danger : vk(context).success, text, {}, Toast::kActionDuration);
}

} // namespace varnek
