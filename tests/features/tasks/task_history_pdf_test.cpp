// The task history's PDF: drawn over many pages, saved in the documents folder, handed to
// the desktop, and a failure to open it reported.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "core/database/app_database.h"
#include "core/database/table_ops.h"
#include "features/tasks/services/task_history_pdf.h"
#include "platform/app_folders.h"
#include "platform/url_opener.h"
#include "support/pdf_inspect.h"
#include "support/recording_url_opener.h"
#include "support/task_result.h"
#include "support/test_shop.h"

namespace varnek {
namespace {

using testing::RecordingOpener;

class TaskHistoryPdfTest : public ::testing::Test
{
protected:
    void SetUp() override { UrlOpener::setCurrent(&opener); }
    void TearDown() override { UrlOpener::setCurrent(nullptr); }

    testing::TestShop shop{{.now = QDateTime(QDate(2024, 6, 12), QTime(15, 0))}};
    RecordingOpener opener;
};

TEST_F(TaskHistoryPdfTest, ALongPeriodFillsSeveralPagesAndAnEmptyOneStillPrints)
{
    std::vector<EmployeeTaskCompletion> rows;
    for (int i = 0; i < 160; ++i) {
        EmployeeTaskCompletion row;
        row.completedBy = i % 3 ? QStringLiteral("Salma") : QStringLiteral("علي");
        row.completedAt =
            QDateTime(QDate(2024, 6, 12), QTime(20, 0)).addSecs(-i * 3600).toSecsSinceEpoch();
        row.kind = i % 5 ? QStringLiteral("checkShelf") : QStringLiteral("other");
        row.productName = QStringLiteral("Produit %1").arg(i);
        rows.push_back(row);
    }
    const QDateTime from(QDate(2024, 6, 5), QTime(0, 0));
    const QDateTime to(QDate(2024, 6, 13), QTime(0, 0));
    const QByteArray full = TaskHistoryPdf::build(QStringLiteral("Épicerie Atlas"), rows, from, to);
    EXPECT_TRUE(full.startsWith("%PDF"));
    EXPECT_GT(testing::PdfInspect(full).pageCount(), 1) << "more than one page";
    if (const QString folder = qEnvironmentVariable("VARNEK_SHOTS_DIR"); !folder.isEmpty()) {
        QFile out(folder + QStringLiteral("/task_history_report.pdf"));
        if (out.open(QIODevice::WriteOnly))
            out.write(full);
    }
    const QByteArray empty = TaskHistoryPdf::build(QString(), {}, from, to);
    EXPECT_TRUE(empty.startsWith("%PDF"));
    EXPECT_EQ(testing::PdfInspect(empty).pageCount(), 1);
}

TEST_F(TaskHistoryPdfTest, ExportSavesThePeriodAndOpensItOrFails)
{
    EmployeeTaskCompletionsCompanion row;
    row.taskId = QStringLiteral("t1");
    row.completedBy = QStringLiteral("Salma");
    row.completedAt = QDateTime(QDate(2024, 6, 12), QTime(9, 0)).toSecsSinceEpoch();
    row.kind = QStringLiteral("prepareRestock");
    row.productName = QStringLiteral("Sucre");
    QCoro::waitFor(shop.db().write([row](SqlConnection& c) { return insertRow(c, row); }));

    TaskHistoryPdf pdf(shop.database());
    const QDateTime from(QDate(2024, 6, 12), QTime(0, 0));
    const QDateTime to(QDate(2024, 6, 13), QTime(0, 0));
    const QString path = QCoro::waitFor(pdf.exportTaskHistory(from, to));
    EXPECT_EQ(QFileInfo(path).fileName(),
              QStringLiteral("tasks_%1.pdf").arg(shop.clock().now().toMSecsSinceEpoch()));
    EXPECT_EQ(QFileInfo(path).absolutePath(),
              QFileInfo(AppFolders::documents()).absoluteFilePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
    EXPECT_TRUE(testing::PdfInspect::ofFile(path).text().contains(QStringLiteral("Sucre")));
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile(path));

    opener.canOpen = false;
    shop.clock().advanceMs(1000);
    EXPECT_FALSE(testing::errorOf(pdf.exportTaskHistory(from, to)).isEmpty());
}

} // namespace
} // namespace varnek
