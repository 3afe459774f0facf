#pragma once

// The components of the sign-in and lock screens that the theme's sheet draws: a widget
// names its component and the sheet gives it the colours of the theme in force, so a later
// change of mode or brand reaches it like any token role.

#include <QColor>
#include <QString>

class QWidget;

namespace varnek {

struct VkThemeTokens;
struct VkSignInTokens;
enum class OnBrand;

enum class SignInRole {
    link,               // a text button on the sign-in page
    hint,               // a hint box on the sign-in page
    hintPill,           // the rounder hint pill on the sign-in page
    field,              // a bare password field inside its box
    bare,               // a tool button with no fill or border (the eye)
    passwordBox,        // the sign-in page's password box
    passwordBoxRefused, // the same box after a refusal
    frameButton,        // a round icon button of the sign-in frame
    windowButton,       // minimise and full screen
    closeButton,        // close the app
    storeName,          // the shop's name under the emblem
    lockField,          // the lock screen's password box
    lockOutlined,       // the lock screen's outlined buttons
    lockLink,           // the lock screen's text button
    lockScrim,          // the layer under the badge dialog on the lock screen
    badgeLink,          // the badge dialog's text buttons
    badgeMain,          // the badge dialog's filled button
    deviceIdBox,        // the device's identifier in the password recovery, copied on a click
};

void setSignInRole(QWidget* widget, SignInRole role);
// Text in the ink on the brand gradient at `use`, coloured by the theme's sheet.
void setOnBrandInk(QWidget* widget, OnBrand use);
// The property value the sheet matches ("passwordBox").
QString signInRoleName(SignInRole role);

// The ink at `use` laid over the lock screen's backdrop made whole: the lock screen's fields
// and keys must not let the locked page show through them.
QColor lockInputColour(const VkSignInTokens& tokens, OnBrand use);

// The rules of every component above, for the theme's sheet.
QString signInStyleSheet(const VkThemeTokens& tokens);

// A colour as a sheet writes it. The style sheet parser cuts a fractional alpha to 8 bits
// rather than rounding it; the sheet-drawn parts of these screens were always drawn so.
QString signInSheetColour(const QColor& colour);

} // namespace varnek
