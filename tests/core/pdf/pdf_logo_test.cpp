// The logo of a document is read only from a regular image file of modest size; anything
// else leaves the document without a logo instead of failing it or hanging on a device.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "core/pdf/pdf_logo.h"

namespace varnek {
namespace {

class PdfLogoTest : public ::testing::Test
{
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void write(const char* name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void writeImage(const char* name, QSize size) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(path(name), "PNG"));
    }

    QTemporaryDir dir;
};

TEST_F(PdfLogoTest, OnlyARegularImageFileUnderTheCapsIsRead)
{
    const PdfLogoLimits limits{.maxFileBytes = 64 * 1024, .maxSide = 1000};
    writeImage("logo.png", QSize(120, 40));
    // Few bytes, many pixels: its size is refused before its pixels are decoded.
    writeImage("wide.png", QSize(5000, 2));
    write("notes.txt", "not a picture");
    write("big.png", QByteArray(64 * 1024 + 1, 'x'));
    write("empty.png", {});
    ASSERT_TRUE(QFile::link(path("logo.png"), path("link.png")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    ASSERT_EQ(::mkfifo(path("pipe.png").toLocal8Bit().constData(), 0600), 0);

    const struct
    {
        QString logoPath;
        bool shown;
    } cases[] = {
        {path("logo.png"), true},
        {path("link.png"), true}, // a link to a regular file is that file
        {path("wide.png"), false},
        {path("notes.txt"), false},
        {path("big.png"), false},
        {path("empty.png"), false},
        {path("folder.png"), false},
        {path("pipe.png"), false},
        {QStringLiteral("/dev/zero"), false},
        {path("missing.png"), false},
        {QString(), false},
        {QStringLiteral("   "), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logoPath.toStdString());
        const QImage logo = loadPdfLogo(c.logoPath, limits);
        EXPECT_EQ(!logo.isNull(), c.shown);
        if (c.shown) {
            EXPECT_EQ(logo.size(), QSize(120, 40));
        }
    }
}

} // namespace
} // namespace varnek
