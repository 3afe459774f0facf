#include "core/ui/ui_preferences.h"

#include <algorithm>
#include <cmath>

#include "core/providers/app_providers.h"
#include "platform/preferences.h"

namespace varnek {
namespace {

const QString kTextScaleKey = QStringLiteral("ui_text_scale_pct_v1");
const QString kCardStyleKey = QStringLiteral("ui_product_card_style_v1");
const QString kGridDensityKey = QStringLiteral("ui_product_grid_density_v1");

bool readBool(const std::shared_ptr<Preferences>& prefs, const QString& key, bool fallback)
{
    if (!prefs)
        return fallback;
    return prefs->getBool(key).value_or(fallback);
}

double readTextScale(const std::shared_ptr<Preferences>& prefs)
{
    const auto percent = prefs ? prefs->getInt(kTextScaleKey) : std::nullopt;
    if (!percent)
        return 1.0;
    return std::clamp(static_cast<double>(*percent) / 100.0, TextScaleNotifier::kMin,
                      TextScaleNotifier::kMax);
}

int readColumns(const std::shared_ptr<Preferences>& prefs)
{
    const auto stored = prefs ? prefs->getInt(kGridDensityKey) : std::nullopt;
    if (!stored)
        return ProductGridDensityNotifier::kDefaultColumns;
    return static_cast<int>(std::clamp<qint64>(*stored, ProductGridDensityNotifier::kMinColumns,
                                               ProductGridDensityNotifier::kMaxColumns));
}

template <class N>
std::shared_ptr<N> overStore(Ref& ref)
{
    return std::make_shared<N>(ref.watch(uiPreferencesStoreProvider));
}

} // namespace

const Provider<std::shared_ptr<Preferences>> uiPreferencesStoreProvider(
    QStringLiteral("uiPreferencesStoreProvider"),
    [](Ref& ref) { return loadedPreferencesOrNull(ref); });

BoolPreferenceNotifier::BoolPreferenceNotifier(std::shared_ptr<Preferences> prefs, QString key,
                                               bool defaultValue)
    : Notifier<bool>(readBool(prefs, key, defaultValue)), m_prefs(std::move(prefs)),
      m_key(std::move(key))
{}

void BoolPreferenceNotifier::setEnabled(bool enabled)
{
    if (enabled == state())
        return;
    setState(enabled);
    if (m_prefs && !m_prefs->setBool(m_key, enabled))
        reportRefusedPreference(QStringLiteral("uiPreferences"), m_key);
}

FastPerformanceModeNotifier::FastPerformanceModeNotifier(std::shared_ptr<Preferences> prefs)
    : BoolPreferenceNotifier(std::move(prefs), QStringLiteral("ui_fast_performance_mode_v1"), false)
{}
AskQtyOnSecondTapNotifier::AskQtyOnSecondTapNotifier(std::shared_ptr<Preferences> prefs)
    : BoolPreferenceNotifier(std::move(prefs), QStringLiteral("ui_ask_qty_on_second_tap_v1"), false)
{}
OnScreenKeyboardEnabledNotifier::OnScreenKeyboardEnabledNotifier(std::shared_ptr<Preferences> prefs)
    : BoolPreferenceNotifier(std::move(prefs), QStringLiteral("ui_onscreen_keyboard_v1"), false)
{}
DeliverySoundEnabledNotifier::DeliverySoundEnabledNotifier(std::shared_ptr<Preferences> prefs)
    : BoolPreferenceNotifier(std::move(prefs), QStringLiteral("ui_delivery_sound_v1"), true)
{}
HrPostCostsToWalletNotifier::HrPostCostsToWalletNotifier(std::shared_ptr<Preferences> prefs)
    : BoolPreferenceNotifier(std::move(prefs), QStringLiteral("hr_post_costs_to_wallet_v1"), false)
{}

TextScaleNotifier::TextScaleNotifier(std::shared_ptr<Preferences> prefs)
    : Notifier<double>(readTextScale(prefs)), m_prefs(std::move(prefs))
{}

void TextScaleNotifier::setScale(double scale)
{
    const double clamped = std::clamp(scale, kMin, kMax);
    setState(clamped);
    if (m_prefs && !m_prefs->setInt(kTextScaleKey, std::lround(clamped * 100.0)))
        reportRefusedPreference(QStringLiteral("uiPreferences"), kTextScaleKey);
}

QString productCardStyleText(ProductCardStyle style)
{
    return style == ProductCardStyle::style2WholeCard ? QStringLiteral("style2")
                                                      : QStringLiteral("style1");
}

ProductCardStyle productCardStyleFromText(const QString& text)
{
    return text == QLatin1String("style2") ? ProductCardStyle::style2WholeCard
                                           : ProductCardStyle::style1Buttons;
}

ProductCardStyleNotifier::ProductCardStyleNotifier(std::shared_ptr<Preferences> prefs)
    : Notifier<ProductCardStyle>(productCardStyleFromText(
        prefs ? prefs->getString(kCardStyleKey).value_or(QString()) : QString())),
      m_prefs(std::move(prefs))
{}

void ProductCardStyleNotifier::setStyle(ProductCardStyle style)
{
    setState(style);
    if (m_prefs && !m_prefs->setString(kCardStyleKey, productCardStyleText(style)))
        reportRefusedPreference(QStringLiteral("uiPreferences"), kCardStyleKey);
}

ProductGridDensityNotifier::ProductGridDensityNotifier(std::shared_ptr<Preferences> prefs)
    : Notifier<int>(readColumns(prefs)), m_prefs(std::move(prefs)),
      m_userOverride(m_prefs && m_prefs->contains(kGridDensityKey))
{}

bool ProductGridDensityNotifier::hasUserOverride() const
{
    return m_userOverride || (m_prefs && m_prefs->contains(kGridDensityKey));
}

int ProductGridDensityNotifier::resolveEffectiveColumns(double width) const
{
    if (hasUserOverride()) {
        const int chosen = std::min(state(), kMaxColumns);
        return width >= 460 ? chosen : std::min(chosen, 4);
    }
    if (width < 560)
        return 2;
    if (width < 850)
        return 3;
    if (width < 1350)
        return 4;
    return 5;
}

void ProductGridDensityNotifier::setColumns(int columns)
{
    const int clamped = std::clamp(columns, kMinColumns, kMaxColumns);
    // The stored copy leads here: a failed write must not leave the grid on a count that
    // the next start would not find.
    if (m_prefs && !m_prefs->setInt(kGridDensityKey, clamped)) {
        reportRefusedPreference(QStringLiteral("uiPreferences"), kGridDensityKey);
        return;
    }
    m_userOverride = true;
    setState(clamped);
}

void ProductGridDensityNotifier::reset()
{
    if (m_prefs && !m_prefs->remove(kGridDensityKey)) {
        reportRefusedPreference(QStringLiteral("uiPreferences"), kGridDensityKey);
        return;
    }
    m_userOverride = false;
    setState(kDefaultColumns);
}

const NotifierProvider<TextScaleNotifier> textScaleProvider(QStringLiteral("textScaleProvider"),
                                                            overStore<TextScaleNotifier>);
const NotifierProvider<FastPerformanceModeNotifier> fastPerformanceModeProvider(
    QStringLiteral("fastPerformanceModeProvider"), overStore<FastPerformanceModeNotifier>);
const NotifierProvider<ProductCardStyleNotifier> productCardStyleProvider(
    QStringLiteral("productCardStyleProvider"), overStore<ProductCardStyleNotifier>);
const NotifierProvider<AskQtyOnSecondTapNotifier> askQtyOnSecondTapProvider(
    QStringLiteral("askQtyOnSecondTapProvider"), overStore<AskQtyOnSecondTapNotifier>);
const NotifierProvider<OnScreenKeyboardEnabledNotifier> onScreenKeyboardEnabledProvider(
    QStringLiteral("onScreenKeyboardEnabledProvider"), overStore<OnScreenKeyboardEnabledNotifier>);
const NotifierProvider<ProductGridDensityNotifier> productGridDensityProvider(
    QStringLiteral("productGridDensityProvider"), overStore<ProductGridDensityNotifier>);
const NotifierProvider<DeliverySoundEnabledNotifier> deliverySoundEnabledProvider(
    QStringLiteral("deliverySoundEnabledProvider"), overStore<DeliverySoundEnabledNotifier>);
const NotifierProvider<HrPostCostsToWalletNotifier> hrPostCostsToWalletProvider(
    QStringLiteral("hrPostCostsToWalletProvider"), overStore<HrPostCostsToWalletNotifier>);

} // namespace varnek
