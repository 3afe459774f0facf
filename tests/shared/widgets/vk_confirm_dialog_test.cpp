#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <optional>

#include "core/theme/app_theme.h"
#include "core/theme/vk_theme_tokens.h"
#include "core/ui/toast.h"
#include "shared/widgets/vk_confirm_dialog.h"
#include "support/wait.h"

namespace varnek {
namespace {

class VkConfirmDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
    }

    // Opens the dialog and keeps its answer once it comes.
    VkConfirmDialog* open(BarrierDismissible barrier = BarrierDismissible::yes,
                          QString highlight = QStringLiteral("Drinks"))
    {
        answer.reset();
        [](VkConfirmDialogTest* self, BarrierDismissible b, QString h) -> QCoro::Task<> {
            self->answer = co_await VkConfirmDialog::show(
                &self->window, QStringLiteral("Delete category?"),
                QStringLiteral("Its products stay, without a category."), QStringLiteral("Delete"),
                QStringLiteral("Cancel"), h, b);
        }(this, barrier, std::move(highlight));
        return VkConfirmDialog::openOver(&window);
    }

    std::optional<bool> answer;
    QWidget window;
};

TEST_F(VkConfirmDialogTest, AnswersByHowItWasClosed)
{
    struct Case
    {
        const char* name;
        void (*close)(VkConfirmDialog*, QWidget* window);
        bool expected;
    };
    const Case cases[] = {
        {"confirm button",
         [](VkConfirmDialog* d, QWidget*) {
             QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("vkConfirmConfirm")),
                               Qt::LeftButton);
         },
         true},
        {"cancel button",
         [](VkConfirmDialog* d, QWidget*) {
             QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("vkConfirmCancel")),
                               Qt::LeftButton);
         },
         false},
        {"escape", [](VkConfirmDialog* d, QWidget*) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        {"barrier tap",
         [](VkConfirmDialog* d, QWidget*) {
             QTest::mouseClick(d->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
         },
         false},
        {"window closing", [](VkConfirmDialog* d, QWidget*) { delete d->parentWidget(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VkConfirmDialog* dialog = open();
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(answer.has_value());
        c.close(dialog, &window);
        ASSERT_TRUE(testing::waitUntil([this] { return answer.has_value(); }, 2000));
        EXPECT_EQ(*answer, c.expected);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(VkConfirmDialog::openOver(&window), nullptr);
        EXPECT_TRUE(window.findChildren<QWidget*>(QStringLiteral("vkConfirmBarrier")).isEmpty());
    }
}

TEST_F(VkConfirmDialogTest, ALockedBarrierIgnoresTaps)
{
    VkConfirmDialog* dialog = open(BarrierDismissible::no);
    QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(VkConfirmDialog::openOver(&window), dialog);
    // A tap on the card itself never closes it either.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(dialog->width() / 2, 60));
    EXPECT_FALSE(answer.has_value());
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(testing::waitUntil([this] { return answer.has_value(); }, 2000));
    EXPECT_FALSE(*answer);
}

TEST_F(VkConfirmDialogTest, TheHighlightPillNeedsText)
{
    struct Case
    {
        QString label;
        bool shown;
    };
    const Case cases[] = {
        {QStringLiteral("Drinks"), true}, {QStringLiteral("   "), false}, {QString(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        VkConfirmDialog* dialog = open(BarrierDismissible::yes, c.label);
        EXPECT_EQ(dialog->showsHighlight(), c.shown);
        EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("vkConfirmHighlight")) != nullptr,
                  c.shown);
        dialog->close(false);
        ASSERT_TRUE(testing::waitUntil([this] { return answer.has_value(); }, 2000));
    }
}

TEST_F(VkConfirmDialogTest, LooksDestructiveAndStaysWithinItsWidth)
{
    VkConfirmDialog* dialog = open();
    EXPECT_TRUE(dialog->destructive());
    EXPECT_EQ(dialog->accentColor().rgba(), 0xFFDC2626u);
    EXPECT_EQ(dialog->width(), 400);
    EXPECT_NEAR(dialog->geometry().center().x(), 400, 1);
    const QImage shot = window.grab().toImage();
    // The red strip along the top of the card, and the darkened window beside it.
    const QColor strip = shot.pixelColor(dialog->x() + 30, dialog->y() + 2);
    EXPECT_GT(strip.red(), 180);
    EXPECT_LT(strip.green(), 80);
    EXPECT_LT(shot.pixelColor(5, 5).lightness(), 140);

    window.resize(300, 600);
    EXPECT_EQ(dialog->width(), 300 - 48);
    dialog->close(false);
}

TEST_F(VkConfirmDialogTest, FocusCannotLeaveForThePageBelow)
{
    auto* field = new QPushButton(QStringLiteral("below"), &window);
    field->show();
    QApplication::setActiveWindow(&window);
    VkConfirmDialog* dialog = open();
    field->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()) || dialog->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testing::waitUntil([this] { return answer.has_value(); }, 2000));
    EXPECT_FALSE(*answer);
    field->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(VkConfirmDialogTest, ADialogOverADialogAnswersOnItsOwn)
{
    QApplication::setActiveWindow(&window);
    VkConfirmDialog* first = open();
    std::optional<bool> second;
    [](QWidget* w, std::optional<bool>* out) -> QCoro::Task<> {
        *out = co_await VkConfirmDialog::show(w, QStringLiteral("Delete store?"),
                                              QStringLiteral("m"), QStringLiteral("Delete"),
                                              QStringLiteral("Cancel"));
    }(&window, &second);
    const auto dialogs = window.findChildren<VkConfirmDialog*>();
    ASSERT_EQ(dialogs.size(), 2);
    VkConfirmDialog* top = dialogs.back() == first ? dialogs.front() : dialogs.back();
    top->findChild<QPushButton*>(QStringLiteral("vkConfirmConfirm"))->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(top->findChild<QPushButton*>(QStringLiteral("vkConfirmConfirm")),
                      Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&second] { return second.has_value(); }, 2000));
    EXPECT_TRUE(*second);
    EXPECT_FALSE(answer.has_value());
    first->close(false);
    ASSERT_TRUE(testing::waitUntil([this] { return answer.has_value(); }, 2000));
    EXPECT_FALSE(*answer);
}

TEST_F(VkConfirmDialogTest, OpeningRemovesTheToastOnScreen)
{
    Toast::success(&window, QStringLiteral("Saved"));
    ASSERT_NE(Toast::current(), nullptr);
    VkConfirmDialog* dialog = open();
    EXPECT_EQ(Toast::current(), nullptr);
    dialog->close(true);
}

// A dialog opened in the light theme and still open when the app turns dark takes the dark
// card and title: its colours are read from the theme in force, not kept from its opening.
TEST_F(VkConfirmDialogTest, FollowsASwitchOfBrightnessWhileOpen)
{
    const QColor brand = QColor::fromRgba(0xFF1E45E0);
    AppTheme::applyTheme(*qApp, AppTheme::lightTheme(QStringLiteral("en"), brand));
    VkConfirmDialog* dialog = open();
    auto* title = dialog->findChild<QLabel*>(QStringLiteral("vkConfirmTitle"));
    ASSERT_TRUE(title);
    const auto looks = [&] {
        QApplication::processEvents();
        title->ensurePolished();
        const QImage shot = dialog->grab().toImage();
        return std::pair(title->palette().color(QPalette::WindowText).rgb(),
                         shot.pixelColor(dialog->width() / 2, dialog->height() - 4).rgb());
    };
    const auto light = looks();
    AppTheme::applyTheme(*qApp, AppTheme::darkTheme(QStringLiteral("en"), brand));
    const auto dark = looks();
    EXPECT_EQ(light.first, VkThemeTokens::light().dialogTitle.rgb());
    EXPECT_EQ(dark.first, VkThemeTokens::dark().dialogTitle.rgb());
    EXPECT_EQ(light.second, VkThemeTokens::light().dialogCard.rgb());
    EXPECT_EQ(dark.second, VkThemeTokens::dark().dialogCard.rgb());
    dialog->close(false);
    qApp->setStyleSheet(QString());
}

TEST_F(VkConfirmDialogTest, NoContextAnswersFalse)
{
    std::optional<bool> result;
    [](std::optional<bool>& out) -> QCoro::Task<> {
        out = co_await VkConfirmDialog::show(nullptr, QStringLiteral("t"), QStringLiteral("m"),
                                             QStringLiteral("Delete"), QStringLiteral("Cancel"));
    }(result);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
}

} // namespace
} // namespace varnek
