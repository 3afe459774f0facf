#pragma once

// Which employees completed which in-store tasks over a chosen period: three key figures,
// an employee filter, the breakdown by task kind and the completions day by day, with the
// period's PDF export. It only reads; the cloud sync writes the completions.

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "features/tasks/domain/task_history.h"
#include "features/tasks/providers/task_history_providers.h"
#include "platform/provider_container.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace varnek {

class TaskHistoryPage : public QWidget
{
    Q_OBJECT
public:
    // Asks for a range of dates between `firstDate` and `lastDate`, starting on the given
    // range; none when cancelled.
    using RangePicker = std::function<QCoro::Task<std::optional<std::pair<QDate, QDate>>>(
        QWidget* parent, QDate firstDate, QDate lastDate, QDate initialStart, QDate initialEnd)>;

    explicit TaskHistoryPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~TaskHistoryPage() override;

    // A text of the page in the UI language.
    static QString _thT(THK key);

    RangePreset preset() const { return m_preset; }
    std::optional<QString> selectedEmployee() const { return m_employee; }
    std::optional<QDate> customStart() const { return m_customStart; }
    std::optional<QDate> customEnd() const { return m_customEnd; }
    // The period of the current preset, worked out from the clock now.
    TaskPeriod period() const;

    void selectPreset(RangePreset preset);
    void selectEmployee(std::optional<QString> employee);
    // Opens the range picker; a picked range becomes the custom period.
    QCoro::Task<> _pickCustomRange();
    // Reads the current period again.
    void refresh();
    // Exports the current period (all employees); a failure is logged and shown.
    QCoro::Task<> exportPdf();

    // Replaces the date-range dialog (tests).
    void setRangePicker(RangePicker picker) { m_rangePicker = std::move(picker); }
    // The text of the custom chip: `customRange`, or the custom dates as "MMM d → MMM d".
    QString customChipText() const;

    // Works out the period again (a page left open past midnight moves with the date) and
    // shows it.
    void rebuild();

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildChrome();
    void retranslate();
    void watchPeriod(const TaskHistoryPeriodKey& key);
    void renderContent();
    QWidget* buildBody(const std::vector<EmployeeTaskCompletion>& completions);
    QWidget* buildFilter(const TaskHistorySummary& summary);
    QWidget* buildBreakdown(const TaskHistorySummary& summary);
    QWidget* buildDayHeader(const TaskDay& day);

    ProviderContainer& m_container;
    RangePreset m_preset = RangePreset::last7;
    std::optional<QDate> m_customStart;
    std::optional<QDate> m_customEnd;
    std::optional<QString> m_employee;
    RangePicker m_rangePicker;

    std::optional<TaskHistoryPeriodKey> m_key;
    ProviderSubscription m_subscription;
    AsyncValue<std::vector<EmployeeTaskCompletion>> m_value;

    QLabel* m_title = nullptr;
    QToolButton* m_export = nullptr;
    QToolButton* m_refresh = nullptr;
    std::vector<std::pair<RangePreset, QPushButton*>> m_chips;
    QVBoxLayout* m_contentLayout = nullptr;
    QPointer<QWidget> m_content;
};

// One completion: the kind's icon on a tinted square, the product name, the kind and the
// employee, and the time at the end.
class TaskCompletionRow : public QWidget
{
    Q_OBJECT
public:
    TaskCompletionRow(const EmployeeTaskCompletion& completion, const QString& languageCode,
                      QWidget* parent = nullptr);

    QString productText() const { return m_product; }
    QString kindText() const { return m_kindLabel; }
    QString detailText() const { return m_kindLabel + QStringLiteral(" · ") + m_employee; }
    QString timeText() const { return m_time; }
    QColor kindColor() const { return m_color; }
    bool isKnownKind() const { return m_kind.has_value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<EmployeeTaskKind> m_kind;
    QColor m_color;
    QString m_product;
    QString m_kindLabel;
    QString m_employee;
    QString m_time;
};

} // namespace varnek
