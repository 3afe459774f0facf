// Qt's own dialog texts follow the process's language: its catalogue is loaded when the
// language is set and swapped or dropped when it changes. The catalogues here are written
// by the test in Qt's .qm format, as Debian's qt6-translations-l10n would install them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/l10n/current_language.h"
#include "core/l10n/qt_translations.h"

namespace varnek {
namespace {

quint32 elfHash(const QByteArray& text)
{
    quint32 h = 0;
    for (const char c : text) {
        h = (h << 4) + quint8(c);
        const quint32 g = h & 0xf0000000;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return h != 0 ? h : 1;
}

// A catalogue with one message of `context`, in Qt's binary format.
void writeCatalogue(const QString& path, const char* context, const char* source,
                    const QString& translation)
{
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out << quint8(0x03); // translation, UTF-16 big-endian
        out << quint32(translation.size() * 2);
        for (const QChar c : translation)
            out << quint16(c.unicode());
        out << quint8(0x06) << quint32(qstrlen(source));
        out.writeRawData(source, int(qstrlen(source)));
        out << quint8(0x07) << quint32(qstrlen(context));
        out.writeRawData(context, int(qstrlen(context)));
        out << quint8(0x08) << quint32(0); // no comment
        out << quint8(0x01);               // end
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    const uchar magic[] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                           0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
    out.writeRawData(reinterpret_cast<const char*>(magic), sizeof magic);
    out << quint8(0x42) << quint32(8) << elfHash(QByteArray(source)) << quint32(0);
    out << quint8(0x69) << quint32(message.size());
    out.writeRawData(message.constData(), int(message.size()));
}

QString cancelText()
{
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
}

class QtTranslationsTest : public ::testing::Test
{
protected:
    QtTranslationsTest()
    {
        writeCatalogue(m_dir.filePath(QStringLiteral("qtbase_fr.qm")), "QPlatformTheme", "Cancel",
                       QStringLiteral("Annuler"));
        writeCatalogue(m_dir.filePath(QStringLiteral("qt_ar.qm")), "QPlatformTheme", "Cancel",
                       QStringLiteral("إلغاء"));
    }
    ~QtTranslationsTest() override { loadQtTranslations(QStringLiteral("en")); }

    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

TEST_F(QtTranslationsTest, DialogButtonsFollowEachChangeOfLanguage)
{
    const QString english = cancelText();
    struct Case
    {
        const char* code;
        bool loaded;
        QString cancel;
    };
    const Case cases[] = {
        {"fr", true, QStringLiteral("Annuler")}, // only Qt's base module installed
        {"ar", true, QStringLiteral("إلغاء")},   // the catalogue of every module
        {"es", false, english},                  // none installed: Qt's English
        {"fr", true, QStringLiteral("Annuler")},
        {"en", false, english}, // English drops the French one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(loadQtTranslations(QString::fromLatin1(c.code), folder()), c.loaded);
        EXPECT_EQ(loadedQtTranslationsCode(), c.loaded ? QString::fromLatin1(c.code) : QString());
        EXPECT_EQ(cancelText(), c.cancel);
    }
}

TEST_F(QtTranslationsTest, AButtonBoxAlreadyShownIsRetranslated)
{
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    ASSERT_TRUE(loadQtTranslations(QStringLiteral("fr"), folder()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
              QStringLiteral("Annuler"));
}

TEST(QtTranslationsLanguage, SettingTheLanguageLoadsQtsCatalogueWhenInstalled)
{
    setCurrentLanguageCode(QStringLiteral("fr"));
    // Whether the machine has Qt's catalogues decides which; never a stale one.
    const QString loaded = loadedQtTranslationsCode();
    EXPECT_TRUE(loaded.isEmpty() || loaded == QLatin1String("fr")) << loaded.toStdString();
    setCurrentLanguageCode(QStringLiteral("en"));
    EXPECT_TRUE(loadedQtTranslationsCode().isEmpty());
}

} // namespace
} // namespace varnek
