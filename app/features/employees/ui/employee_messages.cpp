#include "features/employees/ui/employee_messages.h"

#include "core/ui/toast.h"
#include "shared/widgets/vk_icons.h"

namespace varnek {

void showEmployeeMessage(QWidget* context, const QString& text, EmployeeMessageKind kind)
{
    const bool error = kind == EmployeeMessageKind::error;
    Toast::withAction(context, QString(),
                      vkGlyphIcon(error ? VkGlyph::error : VkGlyph::checkCircle),
                      QColor::fromRgba(error ? Toast::kErrorColor : Toast::kSuccessColor), text, {},
                      Toast::kActionDuration);
}

} // namespace varnek
