#pragma once

// The fonts every PDF document embeds, carried inside the program's resources and never
// read from the machine's own font folders, so a document looks the same everywhere.
// Each file is read once and registered with Qt once; both stay for the process.

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringList>

namespace varnek {

struct EmbeddedFont
{
    QString key;      // "notoR", "notoB", "notoArR", "notoArB", "cairoR", "cairoB"
    QString resource; // ":/fonts/..."
    int weight = 400;
    int fontId = -1; // Qt's application-font id; -1 when the file could not be loaded
    QString family;  // the family Qt registered it under

    bool isLoaded() const { return fontId >= 0; }
    // The font at that size, in this file's family and weight.
    QFont font(qreal pointSize = 10) const;
};

class EmbeddedFonts
{
public:
    static const EmbeddedFont& notoRegular();
    static const EmbeddedFont& notoBold();
    static const EmbeddedFont& notoArabicRegular();
    static const EmbeddedFont& notoArabicBold();
    // Cairo, the Arabic subset carried as WOFF; Qt reads and embeds it like a TrueType file.
    static const EmbeddedFont& cairoRegular();
    static const EmbeddedFont& cairoBold();
    // Inter, the screens' typeface: neither Noto file has the minus sign (U+2212) that
    // documents print before negative amounts, so documents fall back to Inter for it.
    static const EmbeddedFont& interRegular();
    static const EmbeddedFont& interBold();

    // The bytes of a resource, read on first request and kept under `key`; empty when
    // the resource is missing.
    static QByteArray _bd(const QString& key, const QString& resource);
    // The font under `key`, registered with Qt on first request. Needs a running
    // QGuiApplication.
    static const EmbeddedFont& _font(const QString& key, const QString& resource, int weight);
};

} // namespace varnek
