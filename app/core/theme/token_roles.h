#pragma once

// Token roles: a widget names the theme token its text or its background takes, and the
// theme's style sheet says what that token is. Unlike a colour written into the widget's
// own style sheet, a role follows every later change of brightness or brand colour.

#include <QString>

#include <functional>

class QColor;
class QWidget;

namespace varnek {

struct VkThemeTokens;

enum class InkRole { ink, ink2, ink3, muted, brand, success, warning, danger };
enum class SurfaceRole { bg, surface, surface2, brandSoft, transparent };

void setInkRole(QWidget* widget, InkRole role);
void setSurfaceRole(QWidget* widget, SurfaceRole role);

// The property values the sheet matches ("ink2", "surface").
QString inkRoleName(InkRole role);
QString surfaceRoleName(SurfaceRole role);

// The rules of every role, and of the components drawn from tokens alone (the outlined
// chip), for the theme's sheet.
QString tokenRoleStyleSheet(const VkThemeTokens& tokens);

// `colour` as a style sheet colour, opacity included: rgba(r,g,b,a).
QString cssRgba(const QColor& colour);

// Gives `widget` the style sheet that `build` makes from the colours in force for it, now and
// again after every change of brightness or brand: for the few widgets whose looks a token
// role cannot name.
void setTokenStyleSheet(QWidget* widget, std::function<QString(const QWidget*)> build);

} // namespace varnek
