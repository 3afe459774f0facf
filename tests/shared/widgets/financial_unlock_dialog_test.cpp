// The supervisor prompt: its language rule, one check at a time, a wrong code, success,
// cancel and a failed read.
#include <gtest/gtest.h>

#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorofuture.h>

#include "core/l10n/current_language.h"
#include "shared/widgets/financial_unlock_dialog.h"
#include "shared/widgets/gradient_button.h"
#include "support/app_theme_switch.h"
#include "support/shot_looks.h"
#include "support/wait.h"

namespace varnek {
namespace {

// A check the test answers by hand.
struct PendingCheck
{
    QStringList codes;
    std::shared_ptr<QPromise<bool>> answer;

    FinancialUnlockDialog::Verifier verifier()
    {
        return [this](QString code) -> QCoro::Task<bool> {
            codes << code;
            answer = std::make_shared<QPromise<bool>>();
            answer->start();
            QFuture<bool> future = answer->future();
            const bool result = co_await future;
            co_return result;
        };
    }
    void reply(bool accepted)
    {
        answer->addResult(accepted);
        answer->finish();
    }
};

class FinancialUnlockDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { setCurrentLanguageCode(QStringLiteral("en")); }
    void TearDown() override { setCurrentLanguageCode(QStringLiteral("en")); }
};

TEST_F(FinancialUnlockDialogTest, SpeaksFrenchOrEnglishAndArabicForEveryOtherLanguage)
{
    const struct
    {
        const char* code;
        const char* title;
        const char* reveal;
        Qt::LayoutDirection direction;
    } cases[] = {
        {"fr", "Code superviseur", "Afficher", Qt::LeftToRight},
        {"en", "Supervisor code", "Reveal", Qt::LeftToRight},
        {"ar", "كود المدير", "عرض", Qt::RightToLeft},
        {"de", "كود المدير", "عرض", Qt::RightToLeft},
    };
    for (const auto& c : cases) {
        setCurrentLanguageCode(QString::fromLatin1(c.code));
        FinancialUnlockDialog dialog({}, {});
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("financialUnlockTitle"))->text(),
                  QString::fromUtf8(c.title));
        EXPECT_EQ(dialog.layoutDirection(), c.direction) << c.code;
        EXPECT_EQ(dialog.field()->echoMode(), QLineEdit::Password);
    }
}

TEST_F(FinancialUnlockDialogTest, AWrongCodeKeepsTheDialogAndARightOneUnlocksAndCloses)
{
    PendingCheck check;
    int unlocked = 0;
    FinancialUnlockDialog dialog(check.verifier(), [&] { ++unlocked; });
    dialog.show();
    EXPECT_FALSE(dialog.errorLabel()->isVisible());

    dialog.field()->setText(QStringLiteral(" 1234 "));
    QTest::keyClick(dialog.field(), Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] { return check.answer != nullptr; }));
    EXPECT_TRUE(dialog.busy());
    EXPECT_FALSE(dialog.field()->isEnabled());
    EXPECT_FALSE(dialog.cancelButton()->isEnabled());
    EXPECT_TRUE(dialog.revealButton()->isLoading());
    dialog.submit(); // ignored while a check runs
    testing::pumpEvents(20);
    EXPECT_EQ(check.codes, QStringList{QStringLiteral(" 1234 ")});

    check.reply(false);
    ASSERT_TRUE(testing::waitUntil([&] { return !dialog.busy(); }));
    EXPECT_TRUE(dialog.wrong());
    EXPECT_TRUE(dialog.errorLabel()->isVisible());
    EXPECT_EQ(dialog.errorLabel()->text(), QStringLiteral("Wrong code"));
    EXPECT_EQ(dialog.field()->text(), QStringLiteral(" 1234 ")) << "the typed text stays";
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(unlocked, 0);

    dialog.submit();
    ASSERT_TRUE(testing::waitUntil([&] { return check.codes.size() == 2; }));
    EXPECT_FALSE(dialog.wrong()) << "a new check clears the error";
    check.reply(true);
    ASSERT_TRUE(testing::waitUntil([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(unlocked, 1);
}

TEST_F(FinancialUnlockDialogTest, CancelAnswersNoAndAFailedReadLeavesOnlyDismissal)
{
    {
        int unlocked = 0;
        FinancialUnlockDialog dialog({}, [&] { ++unlocked; });
        dialog.show();
        dialog.cancelButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(unlocked, 0);
    }
    FinancialUnlockDialog failing(
        [](QString) -> QCoro::Task<bool> {
            throw std::runtime_error("database is locked");
            co_return false;
        },
        {});
    failing.show();
    failing.submit();
    testing::pumpEvents(20);
    EXPECT_TRUE(failing.busy());
    EXPECT_FALSE(failing.wrong());
    EXPECT_FALSE(failing.cancelButton()->isEnabled());
    QTest::keyClick(&failing, Qt::Key_Escape);
    EXPECT_FALSE(failing.isVisible());
    EXPECT_EQ(failing.result(), QDialog::Rejected);
}

TEST_F(FinancialUnlockDialogTest, RendersLightDarkAndRightToLeft)
{
    const bool shot = testing::forEachShotLook(
        {QStringLiteral("fr"), QStringLiteral("ar")},
        [](const QString& folder, const QString& tone, const QString& language) {
            for (const bool wrong : {false, true}) {
                PendingCheck check;
                FinancialUnlockDialog dialog(check.verifier(), {});
                dialog.show();
                if (wrong) {
                    dialog.field()->setText(QStringLiteral("0000"));
                    dialog.submit();
                    ASSERT_TRUE(testing::waitUntil([&] { return check.answer != nullptr; }));
                    check.reply(false);
                    ASSERT_TRUE(testing::waitUntil([&] { return dialog.wrong(); }));
                }
                testing::pumpEvents(250);
                const QString name = QStringLiteral("%1/financial_unlock_%2_%3%4.png")
                                         .arg(folder, tone, language,
                                              wrong ? QStringLiteral("_wrong") : QString());
                EXPECT_TRUE(dialog.grab().save(name)) << name.toStdString();
            }
        });
    if (!shot)
        GTEST_SKIP() << "VARNEK_SHOTS_DIR not set";
}

// The colours are written into the dialog's widgets: written once, a switch to dark would
// leave light-mode ink on the dark dialog.
TEST_F(FinancialUnlockDialogTest, TakesTheDarkInksWhenTheThemeTurnsDark)
{
    testing::AppThemeSwitch theme;
    theme.to(false);
    PendingCheck check;
    FinancialUnlockDialog dialog(check.verifier(), {});
    dialog.show();
    const VkThemeTokens dark = theme.to(true).tokens;
    const struct
    {
        QWidget* widget;
        QPalette::ColorRole role;
        QColor ink;
    } cases[] = {
        {dialog.findChild<QLabel*>(QStringLiteral("financialUnlockExplanation")),
         QPalette::WindowText, dark.ink2},
        {dialog.errorLabel(), QPalette::WindowText, dark.danger},
        {dialog.cancelButton(), QPalette::ButtonText, dark.brand},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.widget->objectName().toStdString());
        c.widget->ensurePolished();
        EXPECT_EQ(c.widget->palette().color(c.role), c.ink);
    }
}

} // namespace
} // namespace varnek
