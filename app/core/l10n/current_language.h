#pragma once

// The UI language of the whole process ("ar", "fr" or "en"), set by the root view whenever
// the chosen locale changes; money and date formatting and trilingual text pickers default
// to it.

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

// The text of a language among three literals: Arabic for "ar", French for "fr", English
// for any other code. The code defaults to the process's UI language.
QString pickLanguageText(const QString& ar, const QString& fr, const QString& en);
QString pickLanguageText(const QString& code, const QString& ar, const QString& fr,
                         const QString& en);
// The same for UTF-8 literals, in the process's UI language.
QString pickLanguageText(const char* ar, const char* fr, const char* en);

} // namespace varnek
