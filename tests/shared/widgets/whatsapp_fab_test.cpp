#include <gtest/gtest.h>

#include <QTest>

#include <vector>

#include "core/l10n/current_language.h"
#include "core/utils/whatsapp_link.h"
#include "platform/url_opener.h"
#include "shared/widgets/whatsapp_fab.h"
#include "shared/widgets/whatsapp_logo.h"
#include "support/recording_url_opener.h"
#include "support/wait.h"

namespace varnek {
namespace {

TEST(WhatsAppFabLink, NumberDigitsAndEncodedMessage)
{
    struct Case
    {
        QString number;
        QString message;
        const char* link;
    };
    const Case cases[] = {
        {QStringLiteral("+212 600 112 233"), QStringLiteral("Hello, I need help with Varnek"),
         "https://wa.me/212600112233?text=Hello%2C%20I%20need%20help%20with%20Varnek"},
        {QStringLiteral("212600112233"), QStringLiteral("Bonjour, j'ai besoin d'aide avec Varnek"),
         "https://wa.me/212600112233?text=Bonjour%2C%20j%27ai%20besoin%20d%27aide%20avec%20Varnek"},
        {QStringLiteral("+33 6"), QStringLiteral("1+1 & a=b?#"),
         "https://wa.me/336?text=1%2B1%20%26%20a%3Db%3F%23"},
        {QStringLiteral("+212 6"), QStringLiteral("مرحباً، أحتاج مساعدة في Varnek"),
         "https://wa.me/"
         "2126?text=%D9%85%D8%B1%D8%AD%D8%A8%D8%A7%D9%8B%D8%8C%20%D8%A3%D8%AD%D8%AA%D8%A7%D8%AC%20"
         "%D9%85%D8%B3%D8%A7%D8%B9%D8%AF%D8%A9%20%D9%81%D9%8A%20Varnek"},
    };
    for (const Case& c : cases) {
        const QUrl link = whatsAppChatLink(c.number, c.message);
        EXPECT_TRUE(link.isValid());
        EXPECT_EQ(link.toEncoded().toStdString(), c.link);
    }
}

TEST(WhatsAppFabLink, TextsByLanguage)
{
    struct Case
    {
        const char* code;
        const char* message;
        const char* tooltip;
    };
    const Case cases[] = {
        {"ar", "مرحباً، أحتاج مساعدة في Varnek", "تواصل عبر WhatsApp"},
        {"fr", "Bonjour, j'ai besoin d'aide avec Varnek", "Contacter via WhatsApp"},
        {"en", "Hello, I need help with Varnek", "Contact via WhatsApp"},
        {"es", "Hello, I need help with Varnek", "Contact via WhatsApp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(whatsAppPreparedMessage(QString::fromLatin1(c.code)),
                  QString::fromUtf8(c.message));
        EXPECT_EQ(whatsAppTooltip(QString::fromLatin1(c.code)), QString::fromUtf8(c.tooltip));
    }
}

using testing::RecordingOpener;

class WhatsAppFabPress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UrlOpener::setCurrent(&opener);
        previousLanguage = currentLanguageCode();
        setCurrentLanguageCode(QStringLiteral("fr"));
    }
    void TearDown() override
    {
        UrlOpener::setCurrent(nullptr);
        WhatsAppFab::setSupportNumberSource({});
        setCurrentLanguageCode(previousLanguage);
    }
    RecordingOpener opener;
    QString previousLanguage;
};

TEST_F(WhatsAppFabPress, OpensTheChatWithTheSupportNumber)
{
    WhatsAppFab::setSupportNumberSource(
        []() -> QCoro::Task<QString> { co_return QStringLiteral("+212 661 00 00 00"); });
    WhatsAppFab fab;
    EXPECT_EQ(fab.toolTip(), QStringLiteral("Contacter via WhatsApp"));
    EXPECT_EQ(fab.size(), QSize(56, 56));
    QTest::mouseClick(&fab, Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([this] { return !opener.opened.empty(); }, 2000));
    EXPECT_EQ(opener.opened.front().toEncoded(),
              QByteArrayLiteral(
                  "https://wa.me/"
                  "212661000000?text=Bonjour%2C%20j%27ai%20besoin%20d%27aide%20avec%20Varnek"));
}

TEST_F(WhatsAppFabPress, AFailingSourceFallsBackAndNoProgramIsNotAnError)
{
    WhatsAppFab::setSupportNumberSource([]() -> QCoro::Task<QString> {
        throw std::runtime_error("offline");
        co_return QString();
    });
    opener.canOpen = false;
    WhatsAppFab fab;
    QTest::mouseClick(&fab, Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([this] { return !opener.opened.empty(); }, 2000));
    EXPECT_EQ(opener.opened.front().path(), QLatin1Char('/') + WhatsAppFab::builtInSupportNumber());
    EXPECT_EQ(opener.opened.size(), 1u);
}

TEST(WhatsAppLogoDisc, WhiteUnderFortyEightSitsOnAWhiteDisc)
{
    struct Case
    {
        double size;
        std::optional<QColor> colour;
        bool disc;
    };
    const Case cases[] = {
        {30, QColor(Qt::white), true},  {47.5, QColor(Qt::white), true},
        {48, QColor(Qt::white), false}, {30, std::nullopt, false},
        {30, QColor(Qt::green), false},
    };
    for (const Case& c : cases) {
        WhatsAppLogo logo(c.size, c.colour);
        EXPECT_EQ(logo.onWhiteDisc(), c.disc) << c.size;
        const QImage picture = logo.grab().toImage();
        // The disc reaches the left edge of the box, where the mark itself leaves a gap.
        const QColor edge = picture.pixelColor(1, picture.height() / 2);
        EXPECT_EQ(edge.alpha() > 200, c.disc) << c.size;
    }
}

} // namespace
} // namespace varnek
