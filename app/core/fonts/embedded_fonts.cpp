#include "core/fonts/embedded_fonts.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QHash>

#include <map>

namespace varnek {

QFont EmbeddedFont::font(qreal pointSize) const
{
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QByteArray EmbeddedFonts::_bd(const QString& key, const QString& resource)
{
    static QHash<QString, QByteArray> bytes;
    auto it = bytes.constFind(key);
    if (it != bytes.constEnd())
        return *it;
    QFile file(resource);
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    else
        qWarning() << "⚠️ [EmbeddedFonts] cannot read" << resource << file.errorString();
    bytes.insert(key, data);
    return data;
}

const EmbeddedFont& EmbeddedFonts::_font(const QString& key, const QString& resource, int weight)
{
    // std::map keeps references to its values valid as it grows.
    static std::map<QString, EmbeddedFont> fonts;
    auto it = fonts.find(key);
    if (it != fonts.end())
        return it->second;
    EmbeddedFont font;
    font.key = key;
    font.resource = resource;
    font.weight = weight;
    const QByteArray data = _bd(key, resource);
    if (!data.isEmpty())
        font.fontId = QFontDatabase::addApplicationFontFromData(data);
    if (font.fontId >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(font.fontId);
        font.family = families.value(0);
    } else {
        qWarning() << "⚠️ [EmbeddedFonts] cannot load" << resource;
    }
    return fonts.emplace(key, std::move(font)).first->second;
}

const EmbeddedFont& EmbeddedFonts::notoRegular()
{
    return _font(QStringLiteral("notoR"), QStringLiteral(":/fonts/NotoSans-Regular.ttf"), 400);
}

const EmbeddedFont& EmbeddedFonts::notoBold()
{
    return _font(QStringLiteral("notoB"), QStringLiteral(":/fonts/NotoSans-Bold.ttf"), 700);
}

const EmbeddedFont& EmbeddedFonts::notoArabicRegular()
{
    return _font(QStringLiteral("notoArR"), QStringLiteral(":/fonts/NotoSansArabic-Regular.ttf"),
                 400);
}

const EmbeddedFont& EmbeddedFonts::notoArabicBold()
{
    return _font(QStringLiteral("notoArB"), QStringLiteral(":/fonts/NotoSansArabic-Bold.ttf"), 700);
}

const EmbeddedFont& EmbeddedFonts::cairoRegular()
{
    return _font(QStringLiteral("cairoR"), QStringLiteral(":/fonts/Cairo-Regular.woff"), 400);
}

const EmbeddedFont& EmbeddedFonts::cairoBold()
{
    return _font(QStringLiteral("cairoB"), QStringLiteral(":/fonts/Cairo-Bold.woff"), 700);
}

const EmbeddedFont& EmbeddedFonts::interRegular()
{
    return _font(QStringLiteral("interR"), QStringLiteral(":/fonts/Inter-Regular.otf"), 400);
}

const EmbeddedFont& EmbeddedFonts::interBold()
{
    return _font(QStringLiteral("interB"), QStringLiteral(":/fonts/Inter-Bold.otf"), 700);
}

} // namespace varnek
