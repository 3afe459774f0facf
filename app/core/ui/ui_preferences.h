#pragma once

// The per-device look-and-feel switches: each a holder of one value, read from the
// preferences store when the holder is made and written back when it changes. A holder
// made while the store is not available (null) starts at its default and keeps changes
// in memory only.

#include <QString>

#include <memory>

#include "platform/provider_container.h"

namespace varnek {

class Preferences;

// The store the holders read: the root preferences holder's store once it has loaded,
// null (the placeholder) before that.
extern const Provider<std::shared_ptr<Preferences>> uiPreferencesStoreProvider;

// A holder over one boolean key.
class BoolPreferenceNotifier : public Notifier<bool>
{
public:
    BoolPreferenceNotifier(std::shared_ptr<Preferences> prefs, QString key, bool defaultValue);

    // Publishes first, then stores (the screen follows at once).
    void setEnabled(bool enabled);
    const QString& key() const { return m_key; }

private:
    std::shared_ptr<Preferences> m_prefs;
    QString m_key;
};

class FastPerformanceModeNotifier final : public BoolPreferenceNotifier
{
public:
    explicit FastPerformanceModeNotifier(std::shared_ptr<Preferences> prefs);
};
class AskQtyOnSecondTapNotifier final : public BoolPreferenceNotifier
{
public:
    explicit AskQtyOnSecondTapNotifier(std::shared_ptr<Preferences> prefs);
};
class OnScreenKeyboardEnabledNotifier final : public BoolPreferenceNotifier
{
public:
    explicit OnScreenKeyboardEnabledNotifier(std::shared_ptr<Preferences> prefs);
};
class DeliverySoundEnabledNotifier final : public BoolPreferenceNotifier
{
public:
    explicit DeliverySoundEnabledNotifier(std::shared_ptr<Preferences> prefs);
};
class HrPostCostsToWalletNotifier final : public BoolPreferenceNotifier
{
public:
    explicit HrPostCostsToWalletNotifier(std::shared_ptr<Preferences> prefs);
};

class TextScaleNotifier final : public Notifier<double>
{
public:
    static constexpr double kMin = 0.8;
    static constexpr double kMax = 1.5;

    explicit TextScaleNotifier(std::shared_ptr<Preferences> prefs);
    // Clamped to [0.8, 1.5]; stored as a whole percent.
    void setScale(double scale);

private:
    std::shared_ptr<Preferences> m_prefs;
};

enum class ProductCardStyle { style1Buttons, style2WholeCard };

// "style2" for the whole-card style, "style1" otherwise.
QString productCardStyleText(ProductCardStyle style);
// Exactly "style2" is the whole-card style; anything else the buttons style.
ProductCardStyle productCardStyleFromText(const QString& text);

class ProductCardStyleNotifier final : public Notifier<ProductCardStyle>
{
public:
    explicit ProductCardStyleNotifier(std::shared_ptr<Preferences> prefs);
    void setStyle(ProductCardStyle style);

private:
    std::shared_ptr<Preferences> m_prefs;
};

class ProductGridDensityNotifier final : public Notifier<int>
{
public:
    static constexpr int kDefaultColumns = 4;
    static constexpr int kMinColumns = 2;
    static constexpr int kMaxColumns = 7;

    explicit ProductGridDensityNotifier(std::shared_ptr<Preferences> prefs);

    // Whether the user chose a column count on this device.
    bool hasUserOverride() const;
    // The column count for a grid `width` logical pixels wide.
    int resolveEffectiveColumns(double width) const;

    // Stores first, then publishes; the choice becomes a user override.
    void setColumns(int columns);
    // Forgets the choice: the key is removed and the widths decide again.
    void reset();

private:
    std::shared_ptr<Preferences> m_prefs;
    bool m_userOverride = false;
};

extern const NotifierProvider<TextScaleNotifier> textScaleProvider;
extern const NotifierProvider<FastPerformanceModeNotifier> fastPerformanceModeProvider;
extern const NotifierProvider<ProductCardStyleNotifier> productCardStyleProvider;
extern const NotifierProvider<AskQtyOnSecondTapNotifier> askQtyOnSecondTapProvider;
extern const NotifierProvider<OnScreenKeyboardEnabledNotifier> onScreenKeyboardEnabledProvider;
extern const NotifierProvider<ProductGridDensityNotifier> productGridDensityProvider;
extern const NotifierProvider<DeliverySoundEnabledNotifier> deliverySoundEnabledProvider;
extern const NotifierProvider<HrPostCostsToWalletNotifier> hrPostCostsToWalletProvider;

} // namespace varnek
