#pragma once

// The small line icons of the login screen, painted as paths: the program carries no icon
// font, and these stay sharp at any size on the page's dark background.

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

namespace varnek::login {

enum class LoginGlyph {
    clock,
    brightnessAuto,
    sun,
    moon,
    globe,
    minimize,
    fullscreen,
    fullscreenExit,
    close,
    key,
    eye,
    eyeOff,
    check,
    backspace,
    nfc,
    qr,
    touch,
    lockOpen,
    refresh,
    storefront,
    arrowForward,
};

// Paints `glyph` inside the square `box` in `colour`.
void paintLoginGlyph(QPainter& painter, const QRectF& box, LoginGlyph glyph, const QColor& colour);
// The glyph as an icon in `colour`.
QIcon loginGlyphIcon(LoginGlyph glyph, const QColor& colour = Qt::white);

} // namespace varnek::login
