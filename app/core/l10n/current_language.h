#pragma once

// The UI language of the whole process ("ar", "fr" or "en"), set by the root view whenever
// the chosen locale changes; money and date formatting and trilingual text pickers default
// to it.

#include <QString>

namespace varnek {

QString currentLanguageCode();
void setCurrentLanguageCode(const QString& code);

} // namespace varnek
