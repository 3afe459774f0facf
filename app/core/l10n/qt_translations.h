#pragma once

// Qt's own texts (the buttons of its dialogs and pickers, a field's context menu) follow the
// process's language: Qt's catalogues for that language are loaded when it is set and
// swapped when it changes. English needs none; a machine without the catalogues (the
// package qt6-translations-l10n) keeps Qt's English.

#include <QString>

namespace varnek {

// Puts Qt's catalogue for `code` in place of the one loaded before, read from `folder`
// (Qt's own translations folder when empty). True when a catalogue for `code` is now in
// use; false for English or when none is found.
bool loadQtTranslations(const QString& code, const QString& folder = QString());

// The language whose Qt catalogue is in use; empty when none is.
QString loadedQtTranslationsCode();

} // namespace varnek
