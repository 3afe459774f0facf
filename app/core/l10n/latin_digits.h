#pragma once

// Every number, amount, date and time is shown and printed with Latin digits 0-9, also in
// Arabic. Locale data formats Arabic with Arabic-Indic digits; this turns them back.

#include <QString>

namespace varnek {

// U+0660-U+0669 and U+06F0-U+06F9 become "0"-"9"; every other character is kept.
QString toLatinDigits(const QString& text);

} // namespace varnek
