#pragma once

// The small line glyphs of the password prompts and the recovery dialogs (locks, key, eye,
// support channels), drawn as paths so they need no icon font and take any colour.

#include <QColor>
#include <QIcon>

namespace varnek {

enum class SecurityGlyph {
    lock,
    lockOpen,
    key,
    eye,
    eyeOff,
    headset,
    mail,
    chat,
    copy,
    chevronForward,
};

// The glyph in `colour`, sharp at any size. `mirrored` flips it left to right: the forward
// chevron of a right-to-left row.
QIcon securityGlyphIcon(SecurityGlyph glyph, const QColor& colour, bool mirrored = false);

} // namespace varnek
