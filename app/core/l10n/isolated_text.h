#pragma once

// A name someone typed (a user, a shop) keeps its own direction inside a line of the other
// direction: "Amina B." in an Arabic greeting must not turn into ".Amina B".

#include <QString>

namespace varnek {

// `text` set apart in its own direction (that of its first strong letter); empty stays
// empty.
QString isolatedText(const QString& text);

} // namespace varnek
