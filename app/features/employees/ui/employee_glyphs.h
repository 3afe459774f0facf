#pragma once

// The small line icons of the employees screens, drawn on a 24-unit grid: the app ships no
// icon font, so each is a painter path.

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace varnek {

enum class EmployeeGlyph {
    people,
    person,
    personAdd,
    edit,
    restore,
    deleteForever,
    close,
    check,
    eye,
    eyeOff,
    adminPanel,
    badge,
    pin,
    key,
    moreVert,
    identity,
    access,
    pages,
    money,
    toggle,
    sales,
    inventory,
    finance,
    restaurant,
    delivery,
    system,
};

// The glyph at `size` logical pixels in `colour`.
QPixmap employeeGlyphPixmap(EmployeeGlyph glyph, int size, const QColor& colour,
                            qreal devicePixelRatio = 2.0);
QIcon employeeGlyphIcon(EmployeeGlyph glyph, const QColor& colour);

} // namespace varnek
