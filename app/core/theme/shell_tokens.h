#pragma once

// Shell and pages: the colours of the main shell, the shared widgets and the pages that the
// general vocabulary (VkThemeTokens) has no name for. Where a part keeps one look whatever
// the brightness (the navy rail, the product's logo, the crash page), both sets hold the
// same colour.

#include <QColor>
#include <QString>

#include <functional>

class QWidget;

namespace varnek {

struct VkShellTokens
{
    // The side rail: a navy column, top to bottom.
    QColor railTop;
    QColor railMiddle;
    QColor railBottom;
    // Texts and icons on the rail, each at its own opacity.
    QColor railInk;
    // The selected item's bar and wash.
    QColor railSelected;
    QColor railCloseHover;
    // The product's own logo gradient (wordmark, brand tile), not the shop's brand colour.
    QColor logoStart;
    QColor logoMiddle;
    QColor logoEnd;
    // Texts and icons on a coloured fill.
    QColor onColour;
    // Shadows, scrims and hairline edges, each at its own opacity.
    QColor shade;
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
    // The action of a toast.
    QColor toastAction;
    // The placeholder of a screen nobody registered.
    QColor placeholderPage;
    QColor placeholderInk;

    static VkShellTokens light();
    static VkShellTokens dark();

    bool operator==(const VkShellTokens&) const = default;
};

// The set of the brightness in force for `widget` (see isDarkTheme).
VkShellTokens shellTokens(const QWidget* widget);

// `colour` as a style sheet colour, opacity included: rgba(r,g,b,a).
QString cssRgba(const QColor& colour);

// Gives `widget` the style sheet that `build` makes from the colours in force for it, now and
// again after every change of brightness or brand: for the few widgets whose looks a token
// role cannot name.
void setTokenStyleSheet(QWidget* widget, std::function<QString(const QWidget*)> build);

} // namespace varnek
