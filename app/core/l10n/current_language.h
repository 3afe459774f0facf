#pragma once

// The UI language of the whole process ("ar", "fr" or "en"), set by the root view whenever
// the chosen locale changes; money and date formatting and the catalogue of texts not tied to
// a widget default to it.

#include <QString>

namespace varnek {

class AppLocalizations;

QString currentLanguageCode();
void setCurrentLanguageCode(const QString& code);

// The catalogue of the process's UI language, for texts not tied to a widget; English when
// that language is not one of ours.
const AppLocalizations& currentLocalizations();
// The catalogue of `code`: Arabic for "ar", French for "fr", English for any other code.
const AppLocalizations& localizationsForCode(const QString& code);

} // namespace varnek
