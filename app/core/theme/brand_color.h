#pragma once

// The user's brand colour, the primary colour of both themes, kept per device.

#include <QColor>

#include <memory>

#include "platform/provider_container.h"

namespace varnek {

class Preferences;

class BrandColorNotifier final : public Notifier<QColor>
{
public:
    static constexpr QRgb kDefault = 0xFF1E45E0;

    // A null store starts at the default and keeps changes in memory only.
    explicit BrandColorNotifier(std::shared_ptr<Preferences> prefs);

    // Publishes first, then stores the 32-bit ARGB value.
    void setColor(QColor colour);
    // Back to the default; the stored choice is removed.
    void reset();

private:
    std::shared_ptr<Preferences> m_prefs;
};

// The colour whose alpha, red, green and blue are the value's bits 31-24, 23-16, 15-8, 7-0.
QColor colourFromArgb(qint64 value);

extern const NotifierProvider<BrandColorNotifier> brandColorProvider;

} // namespace varnek
