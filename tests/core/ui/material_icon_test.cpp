#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>

#include <cstdlib>

#include "core/ui/material_icon.h"

namespace varnek {
namespace {

QImage render(QStringView name, const QColor& colour,
              Qt::LayoutDirection direction = Qt::LeftToRight)
{
    return materialIconPixmap(name, 48, colour, 1.0, direction).toImage();
}

struct Ink
{
    int pixels = 0;
    QColor strongest;
};

// How many pixels carry ink, and the colour of the most opaque one (the icon's own colour,
// free of the antialiased edge).
Ink inkOf(const QImage& image)
{
    Ink ink;
    int best = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 0)
                continue;
            ++ink.pixels;
            if (c.alpha() > best) {
                best = c.alpha();
                ink.strongest = c;
            }
        }
    }
    return ink;
}

// Pixels whose opacity differs clearly between two pictures of one size. A glyph drawn
// through a mirroring transform lands on slightly different antialiased edges than its
// picture flipped afterwards, so pictures are compared by what differs, not byte for byte.
int differingPixels(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(a.pixelColor(x, y).alpha() - b.pixelColor(x, y).alpha()) > 96)
                ++differing;
    return differing;
}

TEST(MaterialIconTest, KnownNamesDrawInTheRequestedColour)
{
    const QColor colour(0x1E, 0x45, 0xE0);
    for (const char* name : {"lock", "grid_view", "qr_code_scanner", "visibility", "check",
                             "backspace", "nfc", "person", "point_of_sale", "inventory_2"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(hasMaterialIcon(QString::fromLatin1(name)));
        const Ink ink = inkOf(render(QString::fromLatin1(name), colour));
        // A real icon covers a fair part of its box (the thin check about a tenth), not a
        // stray dot.
        EXPECT_GT(ink.pixels, 48 * 48 / 20);
        EXPECT_EQ(ink.strongest.rgb(), colour.rgb());
        EXPECT_EQ(ink.strongest.alpha(), 255);
    }
}

TEST(MaterialIconTest, UnknownNamesDrawNothing)
{
    // Letters shape one by one (the font carries them blank); a lone letter is one blank
    // glyph; an empty name shapes to nothing.
    for (const char* name : {"no_such_icon", "a", "", "lock lock", "grid_view_rounded_rounded"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(hasMaterialIcon(QString::fromLatin1(name)));
        EXPECT_EQ(inkOf(render(QString::fromLatin1(name), Qt::black)).pixels, 0);
    }
}

TEST(MaterialIconTest, StyleSuffixesNameTheSameIcon)
{
    const struct
    {
        const char* suffixed;
        const char* plain;
    } cases[] = {
        {"grid_view_rounded", "grid_view"},
        {"qr_code_scanner_rounded", "qr_code_scanner"},
        {"lock_outlined", "lock"},
        {"visibility_off_outlined", "visibility_off"},
        // The font has no outline of this one, so the suffix goes.
        {"point_of_sale_outline", "point_of_sale"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffixed);
        EXPECT_EQ(materialIconName(QString::fromLatin1(c.suffixed)), QString::fromLatin1(c.plain));
        EXPECT_EQ(render(QString::fromLatin1(c.suffixed), Qt::black),
                  render(QString::fromLatin1(c.plain), Qt::black));
    }
    // An outline the font does carry is its own icon, not the filled one.
    EXPECT_EQ(materialIconName(u"delete_outline"), QStringLiteral("delete_outline"));
    EXPECT_NE(render(u"delete_outline", Qt::black), render(u"delete", Qt::black));
}

TEST(MaterialIconTest, RightToLeftMirrorsOnlyDirectionalIcons)
{
    for (const char* name : {"backspace", "arrow_back", "chevron_right_rounded"}) {
        SCOPED_TRACE(name);
        const QImage ltr = render(QString::fromLatin1(name), Qt::black);
        const QImage rtl = render(QString::fromLatin1(name), Qt::black, Qt::RightToLeft);
        const int ink = inkOf(ltr).pixels;
        EXPECT_GT(differingPixels(rtl, ltr), ink / 5);
        EXPECT_LT(differingPixels(rtl, ltr.mirrored(true, false)), ink / 50);
    }
    for (const char* name : {"lock", "person", "nfc"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(render(QString::fromLatin1(name), Qt::black, Qt::RightToLeft),
                  render(QString::fromLatin1(name), Qt::black));
    }
}

TEST(MaterialIconTest, TheIconDrawsAtAnySizeAndFadesWhenDisabled)
{
    const QIcon icon = materialIcon(u"lock", Qt::black);
    const QImage small = icon.pixmap(QSize(16, 16)).toImage();
    const QImage large = icon.pixmap(QSize(64, 64)).toImage();
    EXPECT_EQ(small.size(), QSize(16, 16));
    EXPECT_GT(inkOf(large).pixels, inkOf(small).pixels * 8);
    EXPECT_LT(inkOf(icon.pixmap(QSize(48, 48), QIcon::Disabled).toImage()).strongest.alpha(), 128);
}

} // namespace
} // namespace varnek
