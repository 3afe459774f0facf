#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

#include <qcoro/qcorotimer.h>

#include <chrono>

#include "platform/app_router.h"
#include "shared/widgets/friendly_error_view.h"
#include "support/wait.h"

namespace varnek {
namespace {

using namespace std::chrono_literals;
namespace fe = friendly_error;

const QString kGeneric = QStringLiteral(
    "حدث خطأ غير متوقع في هذه الشاشة.\nارجع للخلف أو أعد فتح الصفحة.");
const QString kDiskFull = QString::fromUtf8(
    "\u26A0\uFE0F مساحة التخزين في الجهاز ممتلئة تماماً!\n"
    "يرجى تفريغ بعض المساحة وحذف الملفات غير الضرورية من إعدادات التابلت.");

TEST(FriendlyErrorTextTest, StorageFullIsRecognisedInAnyCase)
{
    const std::pair<const char*, bool> cases[] = {
        {"SqliteException(4874): disk I/O error", true},
        {"SqliteException(10): DISK I/O ERROR", true},
        {"database or disk is FULL", true},
        {"write failed: No Space left on device", true},
        {"Null check operator used on a null value", false},
        {"", false},
    };
    for (const auto& [text, full] : cases) {
        EXPECT_EQ(fe::isStorageFull(QString::fromUtf8(text)), full) << text;
        EXPECT_EQ(fe::message(QString::fromUtf8(text)), full ? kDiskFull : kGeneric) << text;
    }
}

TEST(FriendlyErrorTextTest, LocationLines)
{
    QStringList appStack;
    for (int i = 0; i < 8; ++i)
        appStack << QStringLiteral(
                        "  #%1  Widget.build (package:varnek/features/pos/page_%1.dart:%1:5)  ")
                        .arg(i);
    struct Case
    {
        const char* name;
        QString stack;
        QString expected;
    };
    const Case cases[] = {
        {"app frames, at most six, cut at the source root", appStack.join('\n'),
         QStringLiteral(
             "varnek/features/pos/page_0.dart:0:5)\nvarnek/features/pos/page_1.dart:1:5)\n"
             "varnek/features/pos/page_2.dart:2:5)\nvarnek/features/pos/page_3.dart:3:5)\n"
             "varnek/features/pos/page_4.dart:4:5)\nvarnek/features/pos/page_5.dart:5:5)")},
        {"the earlier root only where the current one is missing",
         QStringLiteral("#0 a (package:pos_tarvel/x.dart:1)\n#1 b "
                        "(package:varnek/pos_tarvel/y.dart:2)\n#2 flutter"),
         QStringLiteral("pos_tarvel/x.dart:1)\nvarnek/pos_tarvel/y.dart:2)")},
        {"banner then the numbered frames",
         QStringLiteral(
             "*** *** *** ***\npid: 12, tid: 34, name 1.ui\nos: windows arch: x64\nbuild_id: 'ab'\n"
             "isolate_dso_base: 7ff6, vm_dso_base: 7ff6\nisolate_instructions: 7ff7, "
             "vm_instructions: 7ff7\n"
             "noise\n#00 abs 00007ff6 virt 0001 _kDartIsolateSnapshotInstructions+0x1\n"
             "pid: late\n#01 abs 00007ff7 virt 0002 _kDartIsolateSnapshotInstructions+0x2"),
         QStringLiteral(
             "*** *** *** ***\npid: 12, tid: 34, name 1.ui\nos: windows arch: x64\nbuild_id: 'ab'\n"
             "isolate_dso_base: 7ff6, vm_dso_base: 7ff6\nisolate_instructions: 7ff7, "
             "vm_instructions: 7ff7\n"
             "#00 abs 00007ff6 virt 0001 _kDartIsolateSnapshotInstructions+0x1\n"
             "#01 abs 00007ff7 virt 0002 _kDartIsolateSnapshotInstructions+0x2")},
        {"neither: the first twelve non-empty lines",
         QStringLiteral("a\n\n b \nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn"),
         QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl")},
        {"no stack", QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fe::appFrames(c.stack), c.expected) << c.name;

    QStringList rawFrames;
    for (int i = 0; i < 15; ++i)
        rawFrames << QStringLiteral("#%1 abs 0 virt 0").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(fe::appFrames(rawFrames.join('\n')), rawFrames.mid(0, 12).join('\n'));
}

TEST(FriendlyErrorTextTest, DetailTextShowsTheLocationAndTheFirstErrorLine)
{
    EXPECT_EQ(fe::detailText({QStringLiteral("Bad state: No element\nmore"),
                              QStringLiteral("#0 x (package:varnek/a.dart:3)")}),
              QStringLiteral("الموقع:\nvarnek/a.dart:3)\n\nBad state: No element"));
    EXPECT_EQ(fe::detailText({}), QStringLiteral("الموقع:\n\n\n"));
}

QString plain(const QLabel* label)
{
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

std::vector<Route> twoPages()
{
    auto page = [](const RouteMatch&) -> QWidget* { return new QWidget; };
    return {route("/", page), route("/orders", page)};
}

TEST(FriendlyErrorBoxTest, ShowsTheArabicTextsRightToLeft)
{
    FriendlyErrorBox full({QStringLiteral("SqliteException(4874)"), {}});
    EXPECT_EQ(full.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(plain(full.messageLabel()), kDiskFull);
    EXPECT_EQ(plain(full.detailLabel()), QStringLiteral("الموقع:\n\n\nSqliteException(4874)"));
    EXPECT_EQ(full.repairButton()->text(), QStringLiteral("إصلاح التخزين التالف وإعادة المحاولة"));
    EXPECT_TRUE(full.repairButton()->isEnabled());

    // Markup in an error text is shown as it is, never interpreted.
    FriendlyErrorBox other(
        {QStringLiteral("<b>oops</b> & more"), QStringLiteral("#0 f (package:varnek/x.dart:1)")});
    EXPECT_EQ(plain(other.messageLabel()), kGeneric);
    EXPECT_EQ(plain(other.detailLabel()),
              QStringLiteral("الموقع:\nvarnek/x.dart:1)\n\n<b>oops</b> & more"));
}

TEST(FriendlyErrorBoxTest, RepairRunsThenGoesBackWhenThereIsSomewhereToGo)
{
    for (const bool pushed : {true, false}) {
        AppRouter router(twoPages());
        router.go(QStringLiteral("/"));
        if (pushed)
            router.push(QStringLiteral("/orders"));
        int repairs = 0;
        FriendlyErrorBox box(
            {QStringLiteral("boom"), {}},
            [&]() -> QCoro::Task<> {
                co_await QCoro::sleepFor(10ms);
                ++repairs;
            },
            &router);
        bool finished = false;
        QObject::connect(&box, &FriendlyErrorBox::repairFinished, [&] { finished = true; });
        box.repairButton()->click();
        ASSERT_TRUE(testing::waitUntil([&] { return finished; })) << pushed;
        EXPECT_EQ(repairs, 1);
        EXPECT_EQ(router.currentLocation(), QStringLiteral("/")) << pushed;
        EXPECT_EQ(router.pages().size(), 1);
    }
}

TEST(FriendlyErrorBoxTest, ViewGoneDuringTheRepairSkipsTheBackStep)
{
    AppRouter router(twoPages());
    router.go(QStringLiteral("/"));
    router.push(QStringLiteral("/orders"));
    bool repaired = false;
    auto* box = new FriendlyErrorBox(
        {QStringLiteral("boom"), {}},
        [&]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(30ms);
            repaired = true;
        },
        &router);
    box->repairButton()->click();
    delete box;
    ASSERT_TRUE(testing::waitUntil([&] { return repaired; }));
    testing::pumpEvents(20);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/orders"));

    // Without a repair hook or a router the button still finishes quietly.
    FriendlyErrorBox bare({QStringLiteral("boom"), {}});
    bool finished = false;
    QObject::connect(&bare, &FriendlyErrorBox::repairFinished, [&] { finished = true; });
    bare.repairButton()->click();
    EXPECT_TRUE(testing::waitUntil([&] { return finished; }));
}

TEST(FriendlyErrorBoxTest, PageIsWhiteEdgeToEdgeWithTheButtonCentred)
{
    FriendlyErrorBox box({QStringLiteral("database or disk is full"),
                          QStringLiteral("#0 a (package:varnek/features/pos/pos_page.dart:120:7)\n"
                                         "#1 b (package:varnek/core/root_view.dart:44:3)")});
    box.resize(720, 480);
    box.show();
    testing::pumpEvents(20);
    const QImage image = box.grab().toImage();
    // No strip of another colour on either edge, whichever way the text runs.
    for (const QPoint p : {QPoint(1, 1), QPoint(718, 1), QPoint(1, 478), QPoint(718, 478)})
        EXPECT_EQ(image.pixelColor(p).rgb(), qRgb(255, 255, 255)) << p.x() << "," << p.y();
    const QRect button = box.repairButton()->geometry().translated(
        box.repairButton()->parentWidget()->mapTo(&box, QPoint()));
    EXPECT_NEAR(button.center().x(), 360, 3);

    if (const QByteArray dir = qgetenv("VARNEK_SHOTS_DIR"); !dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/friendly_error_full.png"));
        FriendlyErrorBox generic(
            {QStringLiteral("Null check operator used on a null value\nsecond line"),
             QStringLiteral("*** *** ***\npid: 1, tid: 2\nos: windows\n#00 abs 0001 virt 0002\n#01 "
                            "abs 0003")});
        generic.resize(420, 420);
        generic.show();
        testing::pumpEvents(20);
        generic.grab().save(QString::fromLocal8Bit(dir)
                            + QStringLiteral("/friendly_error_generic_narrow.png"));
    }
}

} // namespace
} // namespace varnek
