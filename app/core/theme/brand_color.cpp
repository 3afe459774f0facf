#include "core/theme/brand_color.h"

#include "core/ui/ui_preferences.h"
#include "platform/preferences.h"

namespace varnek {
namespace {

const QString kBrandKey = QStringLiteral("brand_color_argb_v1");

QColor readBrand(const std::shared_ptr<Preferences>& prefs)
{
    const auto stored = prefs ? prefs->getInt(kBrandKey) : std::nullopt;
    return stored ? colourFromArgb(*stored) : QColor::fromRgba(BrandColorNotifier::kDefault);
}

} // namespace

QColor colourFromArgb(qint64 value)
{
    return QColor::fromRgba(static_cast<QRgb>(static_cast<quint64>(value) & 0xFFFFFFFFu));
}

BrandColorNotifier::BrandColorNotifier(std::shared_ptr<Preferences> prefs)
    : Notifier<QColor>(readBrand(prefs)), m_prefs(std::move(prefs))
{}

void BrandColorNotifier::setColor(QColor colour)
{
    setState(colour);
    if (m_prefs && !m_prefs->setInt(kBrandKey, static_cast<qint64>(colour.rgba())))
        reportRefusedPreference(QStringLiteral("brandColor"), kBrandKey);
}

void BrandColorNotifier::reset()
{
    setState(QColor::fromRgba(kDefault));
    if (m_prefs && !m_prefs->remove(kBrandKey))
        reportRefusedPreference(QStringLiteral("brandColor"), kBrandKey);
}

const NotifierProvider<BrandColorNotifier> brandColorProvider(
    QStringLiteral("brandColorProvider"), [](Ref& ref) {
        return std::make_shared<BrandColorNotifier>(ref.watch(uiPreferencesStoreProvider));
    });

} // namespace varnek
