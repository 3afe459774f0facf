#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "core/theme/app_theme.h"
#include "features/updates/ui/update_dialogs.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

UpdateInfo sampleUpdate(bool mandatory = false, bool critical = false)
{
    UpdateInfo info;
    info.version = QStringLiteral("3.5.0");
    info.downloadUrl = QStringLiteral("https://dl.example/varnek.deb");
    info.changelogEn = QStringLiteral(
        "• Faster receipts\n• Scale fixes\n• Arabic invoices print the customer name");
    info.changelogFr = QStringLiteral("• Tickets plus rapides\n• Corrections de la balance");
    info.changelogAr = QStringLiteral("• طباعة أسرع للإيصالات\n• إصلاحات الميزان");
    info.isMandatory = mandatory;
    info.isCritical = critical;
    return info;
}

QWidget* windowIn(const QString& language)
{
    auto* window = new QWidget;
    window->setLocale(QLocale(language));
    window->resize(800, 600);
    return window;
}

TEST(UpdateDialogTest, SpeaksTheContextLanguage)
{
    const struct
    {
        const char* language;
        const char* title;
        const char* later;
        const char* update;
    } cases[] = {
        {"ar", "تحديث جديد متاح", "لاحقاً", "تحديث الآن"},
        {"fr", "Nouvelle mise à jour", "Plus tard", "Mettre à jour"},
        {"en", "New update available", "Later", "Update now"},
        {"de", "New update available", "Later", "Update now"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QWidget> window(windowIn(QString::fromLatin1(c.language)));
        UpdateDialog dialog(sampleUpdate(), window.get());
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("updateTitle"))->text(),
                  QString::fromUtf8(c.title));
        EXPECT_EQ(dialog.laterButton()->text(), QString::fromUtf8(c.later));
        EXPECT_EQ(dialog.updateButton()->text(), QString::fromUtf8(c.update));
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("updateVersion"))->text(),
                  QStringLiteral("v3.5.0"));
        EXPECT_EQ(dialog.layoutDirection(), QString::fromLatin1(c.language) == QLatin1String("ar")
                                                ? Qt::RightToLeft
                                                : Qt::LeftToRight);
    }
}

TEST(UpdateDialogTest, AMandatoryUpdateCannotBePutOff)
{
    std::unique_ptr<QWidget> window(windowIn(QStringLiteral("en")));
    UpdateDialog dialog(sampleUpdate(/*mandatory=*/true), window.get());
    EXPECT_EQ(dialog.laterButton(), nullptr);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.close());
    EXPECT_TRUE(dialog.isVisible());
    dialog.updateButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.choice(), UpdateDialogChoice::updateNow);
}

TEST(UpdateDialogTest, AnOptionalUpdateAnswersLaterOrDismissed)
{
    std::unique_ptr<QWidget> window(windowIn(QStringLiteral("en")));
    UpdateDialog later(sampleUpdate(), window.get());
    later.show();
    later.laterButton()->click();
    EXPECT_FALSE(later.isVisible());
    EXPECT_EQ(later.choice(), UpdateDialogChoice::later);

    UpdateDialog escaped(sampleUpdate(), window.get());
    escaped.show();
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_FALSE(escaped.isVisible());
    EXPECT_EQ(escaped.choice(), UpdateDialogChoice::dismissed);
}

TEST(UpdateDialogTest, TheWidgetUiReturnsTheButtonPressed)
{
    std::unique_ptr<QWidget> window(windowIn(QStringLiteral("fr")));
    window->show();
    WidgetUpdateUi ui([&] { return window.get(); });
    EXPECT_TRUE(ui.hasContext());
    QCoro::Task<UpdateDialogChoice> answer = ui.showUpdateDialog(sampleUpdate());
    QPointer<UpdateDialog> dialog = window->findChild<UpdateDialog*>();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    dialog->updateButton()->click();
    EXPECT_EQ(QCoro::waitFor(std::move(answer)), UpdateDialogChoice::updateNow);

    WidgetUpdateUi none([] { return static_cast<QWidget*>(nullptr); });
    EXPECT_FALSE(none.hasContext());
    EXPECT_EQ(QCoro::waitFor(none.showUpdateDialog(sampleUpdate())), UpdateDialogChoice::dismissed);
}

TEST(UpdateDialogTest, TheProgressDialogStaysUntilFinished)
{
    testing::TempFolders folders;
    Preferences prefs(QDir(folders.root()).filePath(QStringLiteral("p.json")));
    MemorySecureStore secrets;
    UpdateServiceOptions options;
    options.preferences = &prefs;
    options.secureStore = &secrets;
    UpdateService service(options, nullptr);
    std::unique_ptr<QWidget> window(windowIn(QStringLiteral("ar")));
    UpdateProgressDialog dialog(&service, window.get());
    dialog.show();
    EXPECT_EQ(dialog.percentText(), QStringLiteral("0%"));
    EXPECT_EQ(dialog.bar()->maximum(), 0); // indeterminate while no fraction is known
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.close());
    EXPECT_TRUE(dialog.isVisible());
    dialog.finish();
    EXPECT_FALSE(dialog.isVisible());
}

// Pictures for a person to look at; written only when VARNEK_SHOTS_DIR names a folder.
TEST(UpdateDialogShotsTest, RendersLightDarkAndRightToLeft)
{
    const QString folder = qEnvironmentVariable("VARNEK_SHOTS_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VARNEK_SHOTS_DIR not set";
    QDir().mkpath(folder);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QPalette palette = QApplication::palette();
    testing::TempFolders folders;
    Preferences prefs(QDir(folders.root()).filePath(QStringLiteral("p.json")));
    MemorySecureStore secrets;
    UpdateServiceOptions options;
    options.preferences = &prefs;
    options.secureStore = &secrets;
    UpdateService service(options, nullptr);
    for (const bool dark : {false, true}) {
        for (const QString& language :
             {QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("fr")}) {
            const QColor brand = QColor::fromRgba(0xFF1E45E0);
            AppTheme::applyTheme(*app, dark ? AppTheme::darkTheme(language, brand)
                                            : AppTheme::lightTheme(language, brand));
            std::unique_ptr<QWidget> window(windowIn(language));
            const QString tone = dark ? QStringLiteral("dark") : QStringLiteral("light");
            for (const bool critical : {false, true}) {
                UpdateDialog dialog(sampleUpdate(critical, critical), window.get());
                dialog.show();
                QApplication::processEvents();
                const QString name = QStringLiteral("%1/update_dialog_%2_%3%4.png")
                                         .arg(folder, tone, language,
                                              critical ? QStringLiteral("_critical") : QString());
                EXPECT_TRUE(dialog.grab().save(name)) << name.toStdString();
            }
            UpdateProgressDialog progress(&service, window.get());
            progress.show();
            QApplication::processEvents();
            EXPECT_TRUE(progress.grab().save(
                QStringLiteral("%1/update_progress_%2_%3.png").arg(folder, tone, language)));
        }
    }
    app->setStyleSheet(QString());
    QApplication::setPalette(palette);
}

} // namespace
} // namespace varnek
