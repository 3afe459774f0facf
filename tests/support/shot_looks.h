#pragma once

#include <QString>

#include <functional>

namespace varnek::testing {

// Pictures for a person to look at: when VARNEK_SHOTS_DIR names a folder, installs the app
// theme in light and dark for each language in turn, sets the UI language, and calls
// `shoot` with the folder, the tone ("light" or "dark") and the language; then puts the
// application's look and language back. False (nothing done) when the folder is not set.
bool forEachShotLook(const QStringList& languages,
                     const std::function<void(const QString& folder, const QString& tone,
                                              const QString& language)>& shoot);

} // namespace varnek::testing
