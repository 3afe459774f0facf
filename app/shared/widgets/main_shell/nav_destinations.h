#pragma once

// The main shell's navigation model: the fixed list of entries, which of them a user sees,
// which is selected, their labels, rail groups and tile colours. Pure logic, no widgets.

#include <QColor>
#include <QList>
#include <QString>

#include "platform/provider_container.h"

namespace varnek {

class AppLocalizations;
class CatalogueTexts;
struct AuthState;

struct NavDestination
{
    // The Material icon's name.
    QString icon;
    QString path;
    // The entry's name for labelFor, and its text in the catalogue.
    QString labelKey;
    using LabelText = QString (CatalogueTexts::*)() const;
    LabelText label = nullptr;
    // Drawn mirrored in right-to-left layouts.
    bool mirrorInRtl = false;

    bool operator==(const NavDestination&) const = default;
};

namespace MainShellNav {

inline constexpr int kDestinationCount = 26;

// The fixed list, in its order.
const QList<NavDestination>& destinations();

// The entries, in list order, whose page the route check lets the user open; without the
// kitchen module the four restaurant entries are left out.
QList<NavDestination> visibleDestinations(const AuthState& auth, bool kitchenModeEnabled);

// The index of the first visible entry whose path is exactly the location's; 0 otherwise.
int indexForPath(const QString& location, const QList<NavDestination>& visible);

// "ar" for a name beginning "ar", "fr" for "fr", "en" for anything else.
QString languageOf(const QString& localeName);

// The label of the entry named `labelKey`, from `catalogue`, or when there is none (a
// language not ours) from the catalogue of `localeName`'s language; a key outside the list
// as itself.
QString labelFor(const AppLocalizations* catalogue, const QString& localeName,
                 const QString& labelKey);

// Side rail groups, in their fixed order, with indices into `visible`; "/settings" is in
// none. Groups without entries are absent.
struct RailGroup
{
    QString key;
    QList<int> indices;
};
QList<RailGroup> railGroups(const QList<NavDestination>& visible);
// "Daily", "Quotidien", "عمليات يومية", ... for "daily", "stock", "finance", "tools".
QString groupLabel(const QString& groupKey, const QString& languageCode);

// The collapsed rail tile of a path.
QColor railColor(const QString& path);

// "99+" from 100 on, else the number.
QString badgeText(int count);

} // namespace MainShellNav

// Whether the optional module "kitchen_mode" is on. Off until the optional modules hub
// provides the real flag (it overrides this recipe).
class KitchenModeNotifier final : public Notifier<bool>
{
public:
    KitchenModeNotifier() : Notifier<bool>(false) {}
    void set(bool enabled) { setState(enabled); }
};
extern const NotifierProvider<KitchenModeNotifier> isKitchenModeEnabledProvider;

} // namespace varnek
