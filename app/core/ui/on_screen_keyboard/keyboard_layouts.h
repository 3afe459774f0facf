#pragma once

// The key rows of the on-screen keyboard: Arabic letters, Latin letters in QWERTY order and
// digits with symbols. Each row is listed left to right; the keyboard is always laid out left
// to right, also when the app runs in Arabic.

#include <QList>
#include <QString>

namespace varnek {

enum class KbLayout { letters, numbers };
enum class KbScript { arabic, latin };

enum class KbKeyAction {
    character, // types `text`
    backspace, // tap: one character back; long press: empties the field
    enter,     // submits the field and takes focus away
    shift,     // one-shot shift of the Latin letters
    toNumbers,
    toLetters,
    toArabic,
    toLatin,
};

struct KbKeySpec
{
    KbKeyAction action = KbKeyAction::character;
    QString label;
    // What a character key types (the space bar types " " under the label "Space").
    QString text;
    int flex = 1;
    // Function keys and the punctuation of the bottom row are drawn as special keys.
    bool special = false;
    bool highlighted = false;

    bool operator==(const KbKeySpec&) const = default;
};

using KbRow = QList<KbKeySpec>;

// The four rows shown for a layout, script and shift state. The digits layout ignores the
// script; shift only changes the Latin letters.
QList<KbRow> keyboardRows(KbLayout layout, KbScript script, bool shift);

} // namespace varnek
