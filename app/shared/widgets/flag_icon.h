#pragma once

// The small flag beside each language in the language menu, painted here: the desktop may
// have no colour emoji font, and then the flag emoji are drawn as empty boxes.

#include <QIcon>
#include <QString>

namespace varnek {

// The flag for the language `code`: Morocco for "ar", France for "fr", the United Kingdom
// for "en"; a null icon for any other code.
QIcon flagIcon(const QString& code);

} // namespace varnek
