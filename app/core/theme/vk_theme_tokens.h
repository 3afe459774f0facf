#pragma once

// The app's named colour vocabulary. Every theme carries one set; a screen asks the set of
// the theme it is drawn in (`vk(widget)`) for its success colour or its second ink instead
// of hard-coding one.

#include <QColor>

#include <array>

class QWidget;

namespace varnek {

// ---- Sign-in and lock screens ----
// The sign-in page and the lock screen sit on the same dark brand gradient whatever the
// mode, so what is drawn on it keeps its values in the light and the dark sets; the dialogs
// opened over those screens follow the mode like any other.

// What the ink on the brand gradient is drawn for: each use takes that ink at its own
// opacity (onBrandLevel).
enum class OnBrand {
    text,              // titles, typed text, the clock, pad digits, a hovered link
    control,           // the frame and window buttons' icons; the lock screen's badge hint
    body,              // taglines and hints; the lock screen's links and eye
    secondary,         // the name under the lock title; the open-lock mark
    link,              // the sign-in page's links
    icon,              // the sign-in page's eye and clock marks
    subtitle,          // subtitles, the date, the key mark
    faint,             // the product line, the motto, the energy line, the lock's empty dots
    separator,         // the dot between two links
    disabledLabel,     // a disabled outlined button's label
    disabled,          // a disabled link or lock key; the sign-in card's empty dots
    disabledKey,       // a disabled pad key's label or mark
    spark,             // the energy stream's bright dots
    logoDisc,          // the disc behind the shop's logo
    outline,           // the lock screen's outlined buttons
    fieldBorder,       // the lock screen's password field
    pillBorder,        // the lock screen's badge hint; a disabled outlined button
    hintBorder,        // the sign-in page's hints
    boxBorder,         // the sign-in page's password box
    nameBorder,        // the shop's name under the emblem
    keyBorder,         // a sign-in pad key
    disabledKeyBorder, // a disabled sign-in pad key
    divider,           // the panel divider, the edge of the window buttons' plate
    grid,              // the background grid
    pressedKey,        // a pressed lock key
    key,               // a lock key
    lockFill,          // the circle behind the lock; the lock screen's password field
    hover,             // a hovered frame or window button
    nameFill,          // the shop's name under the emblem
    badgePillHover,    // the badge pill under the pointer
    badgePill,         // the badge pill
    keyFill,           // a sign-in pad key; a hovered lock button; the lock's badge hint
    glassFill,         // the sign-in page's hints and password box
    disabledKeyFill,   // a disabled sign-in pad key (the last: the sheet walks them all)
};

// The opacity the ink on the brand gradient takes for `use`.
double onBrandLevel(OnBrand use);

struct VkSignInTokens
{
    QColor onBrand; // the ink on the gradient, at the levels above
    QColor gradientStart;
    QColor gradientMiddle;
    QColor gradientEnd;
    QColor accent;        // the filled pad key, the entered dots' glow, the badge dialog's button
    QColor accentBright;  // the entered dots, the pad's symbol keys
    QColor accentKey;     // the pad's submit key once it can be pressed
    QColor accentPressed; // over a sign-in pad key being pressed
    QColor accentHover;   // over a sign-in pad key under the pointer or with the focus
    QColor refusal;       // a refused sign-in
    QColor lockRefusal;   // a refused unlock
    QColor lockBackdrop;  // the lock screen over the app
    QColor lockScrim;     // behind the badge dialog on the lock screen
    QColor windowPlate;   // under the window buttons
    QColor closeHover;    // the close button under the pointer
    QColor emblemSky;     // the emblem's light, from sky to violet over a blue glow
    QColor emblemViolet;
    QColor emblemBlue;
    QColor emblemLilac;
    QColor titleFade;     // the far end of the product name
    QColor badgePillEdge; // the badge pill's outline and marks, at rest and under the pointer
    QColor badgePillEdgeHover;
    QColor badgePillMark;
    QColor badgeLink; // the badge dialog's text buttons
    QColor badgeLinkHover;
    QColor badgeScanMark; // the scanner mark in the badge field

    // The ink on the gradient for `use`.
    QColor onBrandAt(OnBrand use) const;

    static VkSignInTokens light();
    static VkSignInTokens dark();
    VkSignInTokens lerp(const VkSignInTokens& other, double t) const;

    bool operator==(const VkSignInTokens&) const = default;
};

struct VkThemeTokens
{
    QColor brand;
    QColor accent;
    QColor brandSoft;
    QColor brandBright;
    QColor violet;
    QColor bg;
    QColor surface;
    QColor surface2;
    QColor surface3;
    QColor border;
    QColor borderStrong;
    QColor ink;
    QColor ink2;
    QColor ink3;
    QColor muted;
    QColor faint;
    QColor success;
    QColor successSoft;
    QColor warning;
    QColor warningSoft;
    QColor danger;
    QColor dangerSoft;
    QColor info;
    QColor infoSoft;
    VkSignInTokens signIn;

    // Shell and pages: the colours of the main shell, the shared widgets and the pages that
    // the general names above do not cover. Where a part keeps one look whatever the
    // brightness (the navy rail, the product's logo), both sets hold the same colour.
    // The side rail: a navy column, top to bottom.
    QColor railTop;
    QColor railMiddle;
    QColor railBottom;
    // Texts and icons on the rail, each at its own opacity.
    QColor railInk;
    // A selected item's bar, wash or ring (the rail, an avatar).
    QColor selection;
    QColor railCloseHover;
    // The product's own logo gradient (wordmark, brand tile), not the shop's brand colour.
    QColor logoStart;
    QColor logoMiddle;
    QColor logoEnd;
    // Texts and icons on a coloured fill.
    QColor onColour;
    // Shadows, scrims and hairline edges, each at its own opacity.
    QColor shade;
    // The shadow under a card: warm in the light, plain black in the dark.
    QColor cardShade;
    // The light edge around a raised card.
    QColor cardRim;
    // The destructive confirmation.
    QColor dialogCard;
    QColor dialogTitle;
    QColor dialogMessage;
    QColor dialogBorder;
    QColor destructive;
    QColor destructiveDeep;
    // The page shown in place of one that failed to build.
    QColor errorPage;
    QColor errorMessage;
    QColor errorDetailBox;
    QColor errorDetailBorder;
    QColor errorDetail;
    QColor errorAction;
    QColor errorActionBorder;
    QColor errorActionHover;
    // Section headers and empty states.
    QColor sectionIcon;
    QColor sectionTitle;
    QColor sectionSubtitle;
    QColor emptyIcon;
    // Chips: fill and text of each variant.
    QColor chipBrand;
    QColor chipBrandInk;
    QColor chipSuccess;
    QColor chipSuccessInk;
    QColor chipWarning;
    QColor chipWarningInk;
    QColor chipError;
    QColor chipErrorInk;
    QColor chipNeutral;
    QColor chipNeutralInk;
    // The glow under a gradient button.
    QColor buttonGlow;
    // Text buttons and the main button of small windows (a toast's action, an update).
    QColor textAction;
    // An employee's disc, and what is retired (a former employee's disc, the empty trash).
    QColor staffDisc;
    QColor retired;
    // The banner that says the connection is back.
    QColor backOnline;
    // Charts: the grid lines and the tooltip's fill.
    QColor chartGrid;
    QColor chartTooltip;
    // The dot on a tally card that needs a look.
    QColor alertDot;
    // The tally cards of the task history: completions, people, the leader.
    QColor kpiCompleted;
    QColor kpiPeople;
    QColor kpiLeader;
    // The placeholder of a screen nobody registered.
    QColor placeholderPage;
    QColor placeholderInk;

    // Every colour above, for what walks them all (a blend between two sets).
    static const std::array<QColor VkThemeTokens::*, 78> kColours;

    static constexpr QRgb kDefaultLightBrand = 0xFF1E45E0;
    static constexpr QRgb kDefaultDarkBrand = 0xFF5B82FF;

    static VkThemeTokens light(QColor brand = QColor::fromRgba(kDefaultLightBrand));
    static VkThemeTokens dark(QColor brand = QColor::fromRgba(kDefaultDarkBrand));
    // The violet sets of the point-of-sale pages: fixed, whatever the brand colour.
    static VkThemeTokens posLight();
    static VkThemeTokens posDark();

    // Field by field, alpha included; t = 0 gives this set, t = 1 the other.
    VkThemeTokens lerp(const VkThemeTokens& other, double t) const;

    bool operator==(const VkThemeTokens&) const = default;
};

// Source-over blend of `colour` at `opacity` onto an opaque background, each channel rounded.
QColor blendOver(QColor colour, double opacity, QColor background);

// The token set in force for `widget`: the one installed on the nearest widget up its
// parent chain (a theme scope, such as the point-of-sale pages), else the application's;
// when none was installed anywhere, the default light or dark set by the application
// palette's brightness. Never null; a null widget reads the application's set.
VkThemeTokens vk(const QWidget* widget);

// Installs a token set for a widget and its descendants (a theme scope).
void setThemeTokens(QWidget* scope, const VkThemeTokens& tokens);
// Installs the application's token set (the root view, at every build of its themes).
void setApplicationThemeTokens(const VkThemeTokens& tokens);
// Whether the set in force for `widget` is a dark one.
bool isDarkTheme(const QWidget* widget);
void setApplicationDark(bool dark);
void setThemeDark(QWidget* scope, bool dark);

// ---- login strip ----
// Ink on the login screen's brand gradient, which stays deep in the light and the dark
// theme alike: white at `opacity` (0 to 1) for texts, lines and washes over it.
QColor onBrandInk(double opacity);

} // namespace varnek
