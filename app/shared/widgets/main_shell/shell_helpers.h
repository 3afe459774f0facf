#pragma once

// What the side rail and the bottom bar draw with alike: a colour at an opacity, the
// trilingual texts of the shell picked by language, and fonts in logical pixels.

#include <QColor>
#include <QFont>
#include <QString>

namespace varnek::shell {

// `c` with its opacity replaced by `opacity`.
inline QColor withAlpha(QColor c, double opacity)
{
    c.setAlphaF(opacity);
    return c;
}

// "ar" and "fr" take their own text; every other language the English one.
inline QString pick(const QString& language, const char16_t* ar, const char16_t* fr, const char16_t* en)
{
    if (language == QLatin1String("ar"))
        return QString::fromUtf16(ar);
    if (language == QLatin1String("fr"))
        return QString::fromUtf16(fr);
    return QString::fromUtf16(en);
}

inline QFont pixelFont(const QFont& base, int px, QFont::Weight weight)
{
    QFont f(base);
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

} // namespace varnek::shell
