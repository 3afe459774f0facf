#include "core/ui/material_icon.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <optional>

namespace varnek {
namespace {

constexpr auto kFontResource = ":/fonts/MaterialIcons-Regular.ttf";

// The carried font, registered once; its family name is what QFont asks for.
QString iconFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QLatin1String(kFontResource));
        const QString registered = QFontDatabase::applicationFontFamilies(id).value(0);
        return registered.isEmpty() ? QStringLiteral("Material Icons") : registered;
    }();
    return family;
}

struct Shaped
{
    QRawFont font;
    quint32 glyph = 0;
};

// Shapes `name` once and keeps the result: the name is an icon when the font's ligatures
// turn it into exactly one glyph of this font that has ink. Anything else (several glyphs,
// a lone letter, which the font carries blank) is no icon.
std::optional<Shaped> shape(const QString& name)
{
    static QHash<QString, std::optional<Shaped>> cache;
    const auto known = cache.constFind(name);
    if (known != cache.constEnd())
        return *known;

    std::optional<Shaped> shaped;
    if (!name.isEmpty()) {
        QFont font(iconFamily());
        font.setPixelSize(24);
        font.setStyleStrategy(QFont::NoFontMerging);
        QTextLayout layout(name, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() == 1 && runs.first().glyphIndexes().size() == 1) {
            const QRawFont raw = runs.first().rawFont();
            const quint32 glyph = runs.first().glyphIndexes().first();
            if (raw.familyName() == iconFamily() && !raw.boundingRect(glyph).isEmpty())
                shaped = Shaped{raw, glyph};
        }
    }
    cache.insert(name, shaped);
    return shaped;
}

class MaterialIconEngine final : public QIconEngine
{
public:
    MaterialIconEngine(QString name, QColor colour, Qt::LayoutDirection direction)
        : m_name(std::move(name)), m_colour(std::move(colour)), m_direction(direction)
    {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor colour = m_colour;
        if (mode == QIcon::Disabled)
            colour.setAlphaF(colour.alphaF() * 0.38f);
        paintMaterialIcon(*painter, rect, m_name, colour, m_direction);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override
    {
        return new MaterialIconEngine(m_name, m_colour, m_direction);
    }

    QString key() const override { return QStringLiteral("varnek.material"); }

private:
    QString m_name;
    QColor m_colour;
    Qt::LayoutDirection m_direction;
};

} // namespace

QString materialIconName(QStringView name)
{
    for (const QStringView suffix : {u"_rounded", u"_outlined"}) {
        if (name.endsWith(suffix))
            return name.chopped(suffix.size()).toString();
    }
    static constexpr QStringView kOutline = u"_outline";
    if (name.endsWith(kOutline) && !shape(name.toString()))
        return name.chopped(kOutline.size()).toString();
    return name.toString();
}

bool hasMaterialIcon(QStringView name) { return shape(materialIconName(name)).has_value(); }

bool isDirectionalMaterialIcon(QStringView name)
{
    static constexpr std::array<QStringView, 7> kDirectional = {
        u"arrow_back", u"arrow_forward", u"arrow_back_ios", u"arrow_forward_ios",
        u"backspace",  u"chevron_left",  u"chevron_right",
    };
    const QString plain = materialIconName(name);
    return std::find(kDirectional.begin(), kDirectional.end(), QStringView(plain))
           != kDirectional.end();
}

void paintMaterialIcon(QPainter& painter, const QRectF& box, QStringView name, const QColor& colour,
                       Qt::LayoutDirection direction)
{
    const QString plain = materialIconName(name);
    const std::optional<Shaped> shaped = shape(plain);
    const qreal size = qMin(box.width(), box.height());
    if (!shaped || size <= 0)
        return;
    // The font's em square is the icon's box: ascent one em, no descent, one em wide.
    QRawFont font = shaped->font;
    font.setPixelSize(size);
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes({shaped->glyph});
    run.setPositions({QPointF(0, 0)});

    const QPointF origin(box.center().x() - size / 2, box.center().y() + size / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (direction == Qt::RightToLeft && isDirectionalMaterialIcon(plain)) {
        painter.translate(box.center().x(), 0);
        painter.scale(-1, 1);
        painter.translate(-box.center().x(), 0);
    }
    painter.setPen(colour);
    painter.drawGlyphRun(origin, run);
    painter.restore();
}

QPixmap materialIconPixmap(QStringView name, int size, const QColor& colour, qreal devicePixelRatio,
                           Qt::LayoutDirection direction)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintMaterialIcon(painter, QRectF(0, 0, size, size), name, colour, direction);
    return pixmap;
}

QIcon materialIcon(QStringView name, const QColor& colour, Qt::LayoutDirection direction)
{
    return QIcon(new MaterialIconEngine(name.toString(), colour, direction));
}

QPixmap tintedIconPixmap(const QIcon& icon, int size, const QColor& colour, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    icon.paint(&painter, QRect(0, 0, size, size));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(0, 0, size, size), colour);
    return pixmap;
}

} // namespace varnek
