#pragma once

// The employees screens' messages: a bar at the bottom for four seconds, red for refusals
// and errors, green for successes.

#include <QString>

class QWidget;

namespace varnek {

enum class EmployeeMessageKind { error, success };

void showEmployeeMessage(QWidget* context, const QString& text, EmployeeMessageKind kind);

} // namespace varnek
