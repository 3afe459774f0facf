#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#include "core/theme/app_theme.h"
#include "core/theme/token_roles.h"

namespace varnek {
namespace {

// Puts the effect switches back as they were.
struct EffectsGuard
{
    bool motion = AppTheme::motionEnabled();
    bool effects = AppTheme::effectsEnabled();
    ~EffectsGuard()
    {
        AppTheme::setMotionEnabled(motion);
        AppTheme::setEffectsEnabled(effects);
    }
};

TEST(AppThemeTest, LiftForDarkRaisesLightnessAndSaturation)
{
    struct Case
    {
        Hsl in;
        double lightness;
        double saturation;
    };
    const Case cases[] = {
        {{200, 0.5, 0.1}, 0.55, 0.55},  // dark: below 0.32 jumps to 0.55
        {{200, 0.5, 0.9}, 0.85, 0.55},  // capped at 0.85
        {{200, 0.5, 0.32}, 0.37, 0.55}, // exactly 0.32 is lifted by 0.05
        {{200, 0.5, 0.3199}, 0.55, 0.55}, {{200, 0.97, 0.6}, 0.65, 1.0}, // saturation capped at 1
    };
    for (const Case& c : cases) {
        const Hsl out = AppTheme::_liftForDark(c.in);
        EXPECT_DOUBLE_EQ(out.lightness, c.lightness) << c.in.lightness;
        EXPECT_DOUBLE_EQ(out.saturation, c.saturation) << c.in.saturation;
        EXPECT_EQ(out.hue, c.in.hue);
    }
    const Hsl black = toHsl(AppTheme::_liftForDark(QColor(Qt::black)));
    EXPECT_NEAR(black.lightness, 0.55, 0.005);
    // The default brand lifted, as the dark tokens carry it.
    EXPECT_EQ(AppTheme::_liftForDark(QColor::fromRgba(0xFF1E45E0)).rgba(), 0xFF2E54EAu);
    EXPECT_EQ(AppTheme::_liftForDark(QColor::fromRgba(0x801E45E0)).alpha(), 0x80);
}

TEST(AppThemeTest, ThemesCarryTheirBrightnessTokensAndPrimary)
{
    const QColor brand = QColor::fromRgba(0xFF1E45E0);
    const ThemeData light = AppTheme::lightTheme(QStringLiteral("fr"), brand);
    const ThemeData dark = AppTheme::darkTheme(QStringLiteral("fr"), brand);
    EXPECT_FALSE(light.dark);
    EXPECT_TRUE(dark.dark);
    EXPECT_EQ(light.tokens, VkThemeTokens::light(brand));
    EXPECT_EQ(dark.tokens, VkThemeTokens::dark(QColor::fromRgba(0xFF2E54EA)));
    EXPECT_EQ(light.palette.color(QPalette::Window).rgba(), 0xFFF2EEE8u);
    EXPECT_EQ(dark.palette.color(QPalette::Window).rgba(), 0xFF12100Eu);
    EXPECT_EQ(light.palette.color(QPalette::Highlight), brand);
    // The rail is dark in the light theme too.
    EXPECT_TRUE(light.styleSheet.contains(
        QStringLiteral("QListView[navRail=\"true\"] { background: rgba(18,16,14,255)")));
    EXPECT_TRUE(light.styleSheet.contains(QStringLiteral("border: 2px solid rgba(30,69,224,255)")));
}

// A widget that names a token follows the theme installed after it was built: the point of
// roles over colours written into a widget's own sheet.
TEST(AppThemeTest, TokenRolesFollowTheInstalledTheme)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const QString sheetBefore = app->styleSheet();
    const QPalette paletteBefore = QApplication::palette();
    const QColor brand = QColor::fromRgba(0xFF1E45E0);

    QWidget window;
    auto* label = new QLabel(QStringLiteral("x"), &window);
    auto* box = new QWidget(&window);
    box->setAttribute(Qt::WA_StyledBackground);
    setInkRole(label, InkRole::danger);
    setSurfaceRole(box, SurfaceRole::surface2);
    window.show();
    for (const bool dark : {false, true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const ThemeData theme = dark ? AppTheme::darkTheme(QStringLiteral("fr"), brand)
                                     : AppTheme::lightTheme(QStringLiteral("fr"), brand);
        app->setStyleSheet(theme.styleSheet);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), theme.tokens.danger);
        const QImage face = box->grab().toImage();
        EXPECT_EQ(face.pixelColor(face.width() / 2, face.height() / 2), theme.tokens.surface2);
    }
    // A role set on a widget already on screen takes effect at once.
    setInkRole(label, InkRole::success);
    EXPECT_EQ(label->palette().color(QPalette::WindowText),
              AppTheme::lightTheme(QStringLiteral("fr"), brand).tokens.success);

    app->setStyleSheet(sheetBefore);
    QApplication::setPalette(paletteBefore);
}

TEST(AppThemeTest, ArabicGetsCairoThenInterAndOtherLanguagesInter)
{
    struct Case
    {
        const char* language;
        QStringList families;
    };
    const Case cases[] = {
        {"ar",
         {QStringLiteral("Cairo"), QStringLiteral("Inter"), QStringLiteral("Noto Sans Arabic")}},
        {"fr", {QStringLiteral("Inter"), QStringLiteral("Noto Sans Arabic")}},
        {"en", {QStringLiteral("Inter"), QStringLiteral("Noto Sans Arabic")}},
        {"es", {QStringLiteral("Inter"), QStringLiteral("Noto Sans Arabic")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppTheme::lightTheme(QLatin1String(c.language), Qt::blue).font.families(),
                  c.families)
            << c.language;
    const QStringList loaded = QFontDatabase::families();
    for (const char* family : {"Cairo", "Inter", "Noto Sans Arabic"})
        EXPECT_TRUE(loaded.contains(QLatin1String(family))) << family;
}

TEST(AppThemeTest, TextStylesCarryTheThemesAdjustments)
{
    struct Case
    {
        TextRole role;
        int size;
        QFont::Weight weight;
        double spacing;
    };
    const Case cases[] = {
        {TextRole::displayLarge, 57, QFont::Normal, -0.5},
        {TextRole::headlineSmall, 24, QFont::Normal, -0.1},
        {TextRole::titleLarge, 22, QFont::Bold, -0.1},
        {TextRole::titleMedium, 16, QFont::DemiBold, 0.15},
        {TextRole::titleSmall, 14, QFont::DemiBold, 0.1},
        {TextRole::bodyMedium, 14, QFont::Normal, 0.25},
        {TextRole::labelSmall, 11, QFont::Medium, 0.5},
    };
    for (const Case& c : cases) {
        const QFont font = AppTheme::textFont(c.role, QStringLiteral("ar"));
        EXPECT_EQ(font.pixelSize(), c.size);
        EXPECT_EQ(font.weight(), c.weight);
        EXPECT_NEAR(font.letterSpacing(), c.spacing, 1.0 / 64); // Qt keeps 1/64 px steps
        EXPECT_EQ(font.families().value(0), QStringLiteral("Cairo"));
    }
    EXPECT_EQ(AppTheme::textFont(TextRole::bodyLarge, QStringLiteral("fr")).families().value(0),
              QStringLiteral("Inter"));
}

TEST(AppThemeTest, ApplyThemeInstallsTokensAndBrightness)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const ThemeData dark = AppTheme::darkTheme(QStringLiteral("en"), QColor::fromRgba(0xFF1E45E0));
    AppTheme::applyTheme(*app, dark);
    QWidget w;
    EXPECT_TRUE(isDarkTheme(&w));
    EXPECT_EQ(vk(&w), dark.tokens);
    EXPECT_EQ(AppTheme::bgOf(&w).rgba(), 0xFF12100Eu);

    AppTheme::posPreservedTheme(&w);
    EXPECT_TRUE(isDarkTheme(&w));
    EXPECT_EQ(vk(&w).brand.rgba(), 0xFFA28DF6u);
    app->setStyleSheet(QString());
}

TEST(AppThemeTest, PosThemeUnderLightIsTheLightVioletSet)
{
    QWidget page;
    setThemeDark(&page, false);
    AppTheme::posPreservedTheme(&page);
    EXPECT_EQ(vk(&page).brand.rgba(), 0xFF7E64E8u);
    EXPECT_EQ(page.palette().color(QPalette::Window).rgba(), 0xFFEFEBF5u);
}

TEST(AppThemeTest, AccessorsFollowBrightness)
{
    QWidget light;
    QWidget dark;
    setThemeDark(&light, false);
    setThemeDark(&dark, true);
    EXPECT_EQ(AppTheme::surface2Of(&light).rgba(), 0xFFEAE4DBu);
    EXPECT_EQ(AppTheme::surface2Of(&dark).rgba(), 0xFF1A1F2Eu);
    EXPECT_EQ(AppTheme::inkOf(&dark).rgba(), 0xFFF8FAFCu);
    EXPECT_EQ(AppTheme::brandBlueSoftOf(&light).rgba(), 0xFFEBF0FFu);
    EXPECT_EQ(AppTheme::brandBlueSoftOf(&dark).rgba(), 0xFF1E2A4Fu);
}

TEST(AppThemeTest, ShadowsGlowsAndMotionObeyTheSwitches)
{
    EffectsGuard guard;
    QWidget dark;
    setThemeDark(&dark, true);
    QWidget light;
    setThemeDark(&light, false);
    AppTheme::setMotionEnabled(true);
    AppTheme::setEffectsEnabled(true);
    ASSERT_EQ(AppTheme::cardShadow().size(), 2);
    EXPECT_EQ(AppTheme::cardShadow()[1].blur, 18);
    EXPECT_EQ(AppTheme::cardShadowOf(&light), AppTheme::cardShadow());
    ASSERT_EQ(AppTheme::cardShadowOf(&dark).size(), 2);
    EXPECT_EQ(AppTheme::cardShadowOf(&dark)[0].color.rgb(), qRgb(0, 0, 0));
    EXPECT_NEAR(AppTheme::cardShadowOf(&dark)[0].color.alphaF(), 0.45, 0.002);
    EXPECT_EQ(AppTheme::cardShadowOf(&dark)[0].offset, QPointF(0, 10));
    EXPECT_EQ(AppTheme::brandGlow(0.35).size(), 1);
    EXPECT_EQ(AppTheme::animDuration(std::chrono::milliseconds(200)).count(), 200);
    EXPECT_DOUBLE_EQ(AppTheme::pageFadeFraction(), 0.35);

    // Either switch off stops motion; only effects stop shadows.
    AppTheme::setMotionEnabled(false);
    EXPECT_EQ(AppTheme::animDuration(std::chrono::milliseconds(200)).count(), 0);
    EXPECT_DOUBLE_EQ(AppTheme::pageFadeFraction(), 0.12);
    EXPECT_EQ(AppTheme::cardShadow().size(), 2);

    AppTheme::setMotionEnabled(true);
    AppTheme::setEffectsEnabled(false);
    EXPECT_TRUE(AppTheme::cardShadow().isEmpty());
    EXPECT_TRUE(AppTheme::cardShadowOf(&dark).isEmpty());
    EXPECT_TRUE(AppTheme::brandGlow(0.35).isEmpty());
    EXPECT_EQ(AppTheme::animDuration(std::chrono::milliseconds(220)).count(), 0);
    EXPECT_DOUBLE_EQ(AppTheme::pageFadeFraction(), 0.12);
}

TEST(AppThemeTest, BoxShadowFallsBelowTheBoxAndFadesOut)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        paintBoxShadows(p, QRectF(20, 20, 60, 40), 10, {{QColor(0, 0, 0, 200), 8, {0, 6}}});
    }
    // Under the box's lower edge it is dark; far away it is untouched.
    EXPECT_LT(qRed(image.pixel(50, 62)), 200);
    EXPECT_EQ(image.pixel(50, 97), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
}

} // namespace
} // namespace varnek
