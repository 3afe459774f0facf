#include "features/tasks/ui/task_history_page.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

#include "core/diagnostics/error_log.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/l10n/latin_digits.h"
#include "core/theme/app_theme.h"
#include "core/theme/token_roles.h"
#include "core/theme/vk_theme_tokens.h"
#include "core/ui/material_icon.h"
#include "core/ui/toast.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/secret_prompt_dialog.h"
#include "shared/widgets/vk_gradient_kpi_card.h"

namespace varnek {

namespace {

QStringView kindIcon(std::optional<EmployeeTaskKind> kind)
{
    if (!kind)
        return u"check";
    switch (*kind) {
    case EmployeeTaskKind::checkShelf: return u"inventory_2";
    case EmployeeTaskKind::prepareRestock: return u"local_shipping";
    case EmployeeTaskKind::featureInDisplay: return u"star_outline";
    case EmployeeTaskKind::suggestAssociation: return u"add_shopping_cart";
    }
    return u"check";
}

QIcon tintedIcon(QStringView glyph, const QColor& colour, int size, const QWidget* widget)
{
    return QIcon(tintedIconPixmap(materialIcon(glyph, Qt::black), size, colour,
                                  widget->devicePixelRatioF()));
}

QLabel* glyphLabel(QStringView glyph, const QColor& colour, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(tintedIconPixmap(materialIcon(glyph, Qt::black), size, colour,
                                      parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

QString formatted(const QDate& date, const QString& pattern)
{
    return toLatinDigits(QLocale(currentLanguageCode()).toString(date, pattern));
}

// The platform date-range picker has no Qt counterpart: two calendars, start and end. It
// waits without a loop of its own, so the lock screen can hold it and give it back.
QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickRangeInDialog(
    QWidget* parent, QDate firstDate, QDate lastDate, QDate initialStart, QDate initialEnd)
{
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(TaskHistoryPage::_thT(THK::customRange));
    auto* layout = new QVBoxLayout(dialog);
    auto* calendars = new QHBoxLayout;
    auto* start = new QCalendarWidget(dialog);
    auto* end = new QCalendarWidget(dialog);
    for (QCalendarWidget* calendar : {start, end}) {
        calendar->setDateRange(firstDate, lastDate);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendars->addWidget(calendar);
    }
    start->setSelectedDate(initialStart);
    end->setMinimumDate(start->selectedDate());
    end->setSelectedDate(initialEnd);
    // The end never comes before the start.
    QObject::connect(start, &QCalendarWidget::selectionChanged, end,
                     [start, end] { end->setMinimumDate(start->selectedDate()); });
    layout->addLayout(calendars);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Read as it is accepted: the dialog deletes itself once it closes.
    auto picked = std::make_shared<std::optional<std::pair<QDate, QDate>>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [picked, start, end] {
        *picked = std::make_pair(start->selectedDate(), end->selectedDate());
    });
    QCoro::Task<int> answer = SecretPromptDialog::run(dialog);
    co_await std::move(answer);
    co_return *picked;
}

TaskHistoryPeriodKey keyOf(const TaskPeriod& period)
{
    return {period.from.toMSecsSinceEpoch(), period.to.toMSecsSinceEpoch()};
}

} // namespace

// ---- Completion row ----

TaskCompletionRow::TaskCompletionRow(const EmployeeTaskCompletion& completion,
                                     const QString& languageCode, QWidget* parent)
    : QWidget(parent), m_kind(employeeTaskKindOf(completion.kind)),
      m_color(QColor::fromRgba(employeeTaskKindColor(m_kind))), m_product(completion.productName),
      m_kindLabel(taskHistoryText(languageCode, employeeTaskKindRowKey(m_kind))),
      m_employee(completion.completedBy),
      m_time(completionLocalTime(completion).toString(QStringLiteral("HH:mm")))
{
    setObjectName(QStringLiteral("taskCompletionRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TaskCompletionRow::sizeHint() const { return {320, 60}; }

QSize TaskCompletionRow::minimumSizeHint() const { return {160, 60}; }

void TaskCompletionRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VkThemeTokens tokens = vk(this);
    const Qt::LayoutDirection direction = layoutDirection();
    const auto visual = [&](const QRectF& box) {
        return QRectF(QStyle::visualRect(direction, rect(), box.toRect()));
    };

    const QRectF tile(8, (height() - 40) / 2.0, 40, 40);
    QColor tint = m_color;
    tint.setAlphaF(0.14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(visual(tile), 10, 10);
    paintMaterialIcon(painter, visual(tile.adjusted(10, 10, -10, -10)), kindIcon(m_kind), m_color);

    const QString language = currentLanguageCode();
    QFont timeFont = AppTheme::textFont(TextRole::labelMedium, language);
    const QFontMetricsF timeMetrics(timeFont);
    const double timeWidth = timeMetrics.horizontalAdvance(m_time) + 4;
    const QRectF timeBox(width() - 8 - timeWidth, 0, timeWidth, height());
    painter.setFont(timeFont);
    painter.setPen(tokens.ink3);
    painter.drawText(visual(timeBox), Qt::AlignVCenter | Qt::AlignHCenter, m_time);

    const double textLeft = tile.right() + 12;
    const double textWidth = std::max(0.0, timeBox.left() - 12 - textLeft);
    const Qt::Alignment along = Qt::AlignVCenter
                                | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);

    QFont productFont = AppTheme::textFont(TextRole::titleSmall, language);
    productFont.setBold(true);
    const QFontMetricsF productMetrics(productFont);
    painter.setFont(productFont);
    painter.setPen(tokens.ink);
    const QRectF productBox(textLeft, height() / 2.0 - productMetrics.height() - 1, textWidth,
                            productMetrics.height());
    painter.drawText(visual(productBox), along,
                     productMetrics.elidedText(m_product, Qt::ElideRight, textWidth));

    QFont detailFont = AppTheme::textFont(TextRole::bodySmall, language);
    const QFontMetricsF detailMetrics(detailFont);
    painter.setFont(detailFont);
    const QRectF detailBox(textLeft, height() / 2.0 + 1, textWidth, detailMetrics.height());
    // Kind, separator and employee are drawn one after the other, so each keeps its colour
    // and its place in either direction.
    const QString separator = QStringLiteral(" · ");
    double x = detailBox.left();
    const auto segment = [&](const QString& text, const QColor& colour, bool elide) {
        const double room = std::max(0.0, detailBox.right() - x);
        const QString shown = elide ? detailMetrics.elidedText(text, Qt::ElideRight, room) : text;
        const double advance = std::min(room, detailMetrics.horizontalAdvance(shown) + 1);
        painter.setPen(colour);
        painter.drawText(visual(QRectF(x, detailBox.top(), advance, detailBox.height())),
                         Qt::AlignVCenter | Qt::AlignHCenter, shown);
        x += advance;
    };
    segment(m_kindLabel, m_color, true);
    segment(separator, tokens.ink3, false);
    segment(m_employee, tokens.ink2, true);
}

// ---- Page ----

TaskHistoryPage::TaskHistoryPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_rangePicker(pickRangeInDialog)
{
    setObjectName(QStringLiteral("TaskHistoryPage"));
    buildChrome();
    rebuild();
}

TaskHistoryPage::~TaskHistoryPage()
{
    m_subscription.cancel();
    // Nobody shows this period any more: it is read again when chosen again.
    if (m_key)
        m_container.invalidate(_historyProvider(*m_key));
}

QString TaskHistoryPage::_thT(THK key) { return taskHistoryText(currentLanguageCode(), key); }

TaskPeriod TaskHistoryPage::period() const
{
    return taskPeriodOf(m_preset, m_customStart, m_customEnd, Clock::current().now());
}

void TaskHistoryPage::buildChrome()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* appBar = new QWidget(this);
    appBar->setObjectName(QStringLiteral("taskHistoryAppBar"));
    auto* bar = new QHBoxLayout(appBar);
    bar->setContentsMargins(16, 10, 8, 10);
    m_title = new QLabel(appBar);
    m_title->setObjectName(QStringLiteral("taskHistoryTitle"));
    bar->addWidget(m_title, 1);
    m_export = new QToolButton(appBar);
    m_export->setObjectName(QStringLiteral("taskHistoryExport"));
    m_export->setAutoRaise(true);
    m_export->setIconSize(QSize(22, 22));
    connect(m_export, &QToolButton::clicked, this,
            [this] { runDetached(QStringLiteral("task_history_page#export"), exportPdf()); });
    bar->addWidget(m_export);
    m_refresh = new QToolButton(appBar);
    m_refresh->setObjectName(QStringLiteral("taskHistoryRefresh"));
    m_refresh->setAutoRaise(true);
    m_refresh->setIconSize(QSize(22, 22));
    connect(m_refresh, &QToolButton::clicked, this, &TaskHistoryPage::refresh);
    bar->addWidget(m_refresh);
    layout->addWidget(appBar);

    auto* chipsScroll = new QScrollArea(this);
    chipsScroll->setObjectName(QStringLiteral("taskHistoryFilterBar"));
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipsScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* chipsRow = new QWidget(chipsScroll);
    auto* chips = new QHBoxLayout(chipsRow);
    chips->setContentsMargins(12, 4, 12, 8);
    chips->setSpacing(8);
    for (const RangePreset preset : {RangePreset::today, RangePreset::yesterday, RangePreset::last7,
                                     RangePreset::last30, RangePreset::custom}) {
        auto* chip = new QPushButton(chipsRow);
        chip->setCheckable(true);
        chip->setProperty("chip", QStringLiteral("outlined"));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setObjectName(QStringLiteral("taskHistoryChip%1").arg(static_cast<int>(preset)));
        connect(chip, &QPushButton::clicked, this, [this, preset] {
            if (preset == RangePreset::custom)
                runDetached(QStringLiteral("task_history_page#_pickCustomRange"),
                            _pickCustomRange());
            else
                selectPreset(preset);
        });
        chips->addWidget(chip);
        m_chips.emplace_back(preset, chip);
    }
    chips->addStretch(1);
    chipsScroll->setWidget(chipsRow);
    chipsScroll->setFixedHeight(chipsRow->sizeHint().height() + 6);
    layout->addWidget(chipsScroll);

    auto* contentHost = new QWidget(this);
    m_contentLayout = new QVBoxLayout(contentHost);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(contentHost, 1);
    retranslate();
}

void TaskHistoryPage::retranslate()
{
    const QString language = currentLanguageCode();
    const VkThemeTokens tokens = vk(this);
    m_title->setText(_thT(THK::pageTitle));
    m_title->setFont(AppTheme::textFont(TextRole::titleLarge, language));
    setInkRole(m_title, InkRole::ink);
    m_export->setToolTip(localizationsForCode(language).tasksHistoryExportPdf());
    m_export->setIcon(tintedIcon(u"picture_as_pdf", tokens.ink2, 22, this));
    m_refresh->setIcon(tintedIcon(u"refresh", tokens.ink2, 22, this));
    for (const auto& [preset, chip] : m_chips) {
        switch (preset) {
        case RangePreset::today: chip->setText(_thT(THK::today)); break;
        case RangePreset::yesterday: chip->setText(_thT(THK::yesterday)); break;
        case RangePreset::last7: chip->setText(_thT(THK::last7)); break;
        case RangePreset::last30: chip->setText(_thT(THK::last30)); break;
        case RangePreset::custom: chip->setText(customChipText()); break;
        }
        const bool selected = preset == m_preset;
        chip->setChecked(selected);
    }
}

QString TaskHistoryPage::customChipText() const
{
    if (m_preset != RangePreset::custom)
        return _thT(THK::customRange);
    if (!m_customStart || !m_customEnd)
        return QStringLiteral("—");
    return formatted(*m_customStart, QStringLiteral("MMM d")) + QStringLiteral(" → ")
           + formatted(*m_customEnd, QStringLiteral("MMM d"));
}

void TaskHistoryPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::StyleChange) {
        if (m_title) {
            retranslate();
            renderContent();
        }
    }
}

void TaskHistoryPage::selectPreset(RangePreset preset)
{
    m_preset = preset;
    rebuild();
}

void TaskHistoryPage::selectEmployee(std::optional<QString> employee)
{
    m_employee = std::move(employee);
    renderContent();
}

QCoro::Task<> TaskHistoryPage::_pickCustomRange()
{
    const QDate today = Clock::current().now().toLocalTime().date();
    const QDate first(today.year() - 2, 1, 1);
    const QDate start = m_customStart.value_or(today.addDays(-7));
    const QDate end = m_customEnd.value_or(today);
    std::optional<std::pair<QDate, QDate>> picked;
    if (m_rangePicker) {
        QPointer<TaskHistoryPage> self(this);
        auto asking = m_rangePicker(this, first, today, start, end);
        picked = co_await std::move(asking);
        if (!self)
            co_return;
    }
    if (!picked) {
        // The custom chip does not stay highlighted when the picker is cancelled.
        retranslate();
        co_return;
    }
    m_preset = RangePreset::custom;
    m_customStart = picked->first;
    m_customEnd = picked->second;
    rebuild();
}

void TaskHistoryPage::refresh()
{
    if (m_key)
        m_container.invalidate(_historyProvider(*m_key));
}

void TaskHistoryPage::rebuild()
{
    retranslate();
    const TaskHistoryPeriodKey key = keyOf(period());
    if (m_key != key)
        watchPeriod(key);
    else
        renderContent();
}

void TaskHistoryPage::watchPeriod(const TaskHistoryPeriodKey& key)
{
    const std::optional<TaskHistoryPeriodKey> previous = m_key;
    m_subscription.cancel();
    // The period no longer shown is dropped, so choosing it again reads it again.
    if (previous)
        m_container.invalidate(_historyProvider(*previous));
    m_key = key;
    m_subscription = m_container.listen(
        _historyProvider(key),
        [this](const AsyncValue<std::vector<EmployeeTaskCompletion>>& value) {
            m_value = value;
            renderContent();
        },
        true);
}

void TaskHistoryPage::renderContent()
{
    if (!m_contentLayout)
        return;
    if (m_content)
        delete m_content.data();
    QWidget* content = nullptr;
    if (m_value.isLoading()) {
        auto* box = new QWidget(this);
        auto* layout = new QVBoxLayout(box);
        auto* spinner = new QProgressBar(box);
        spinner->setObjectName(QStringLiteral("taskHistoryLoading"));
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(160, 6);
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        content = box;
    } else if (m_value.hasError()) {
        auto* label = new QLabel(_thT(THK::error) + QStringLiteral(": ") + m_value.error, this);
        label->setObjectName(QStringLiteral("taskHistoryError"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        setInkRole(label, InkRole::danger);
        content = label;
    } else {
        content = buildBody(m_value.valueOr({}));
    }
    m_content = content;
    m_contentLayout->addWidget(content);
}

QWidget* TaskHistoryPage::buildBody(const std::vector<EmployeeTaskCompletion>& completions)
{
    const QString language = currentLanguageCode();
    if (completions.empty()) {
        auto* empty = new EmptyState(materialIcon(u"history", Qt::black), _thT(THK::emptyTitle),
                                     _thT(THK::emptyBody), nullptr, this);
        empty->setObjectName(QStringLiteral("taskHistoryEmpty"));
        // The shared empty state writes its title in the light theme's ink; here it follows
        // the theme so it stays readable in dark.
        setInkRole(empty->titleLabel(), InkRole::ink);
        setSurfaceRole(empty->titleLabel(), SurfaceRole::transparent);
        return empty;
    }
    const TaskHistorySummary summary = summarizeTaskHistory(completions, m_employee);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("taskHistoryBody"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget(scroll);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(12, 8, 12, 16);
    layout->setSpacing(10);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(8);
    const auto card = [&](THK title, const QString& value, const QString& subtitle,
                          QStringView glyph, QColor VkThemeTokens::*colour, const QString& name) {
        VkGradientKpiCardData data;
        data.title = _thT(title);
        data.value = value;
        data.subtitle = subtitle;
        data.icon = materialIcon(glyph, Qt::black);
        data.color = vk(this).*colour;
        data.compact = true;
        auto* widget = new VkGradientKpiCard(std::move(data), column);
        widget->setObjectName(name);
        widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        cards->addWidget(widget, 1);
    };
    card(THK::completed, QString::number(summary.completed), {}, u"check_circle",
         &VkThemeTokens::kpiCompleted, QStringLiteral("taskHistoryCompleted"));
    card(THK::employees, QString::number(summary.employeeCount), {}, u"people",
         &VkThemeTokens::kpiPeople, QStringLiteral("taskHistoryEmployees"));
    card(THK::topPerformer, summary.topPerformer.value_or(QStringLiteral("—")),
         summary.topPerformer
             ? QString::number(summary.topCount) + QLatin1Char(' ') + _thT(THK::doneSuffix)
             : QString(),
         u"emoji_events", &VkThemeTokens::kpiLeader, QStringLiteral("taskHistoryTop"));
    layout->addLayout(cards);

    if (summary.employees.size() >= 2)
        layout->addWidget(buildFilter(summary));
    if (summary.hasKnownKind())
        layout->addWidget(buildBreakdown(summary));

    for (const TaskDay& day : summary.days) {
        layout->addWidget(buildDayHeader(day));
        for (const EmployeeTaskCompletion& completion : day.completions) {
            auto* row = new TaskCompletionRow(completion, language, column);
            layout->addWidget(row);
        }
    }
    layout->addStretch(1);
    scroll->setWidget(column);
    setSurfaceRole(column, SurfaceRole::transparent);
    setSurfaceRole(scroll, SurfaceRole::bg);
    return scroll;
}

QWidget* TaskHistoryPage::buildFilter(const TaskHistorySummary& summary)
{
    const VkThemeTokens tokens = vk(this);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("taskHistoryEmployeeFilter"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(glyphLabel(u"filter_list", tokens.ink2, 18, this));
    auto* label = new QLabel(_thT(THK::filterBy) + QLatin1Char(':'), row);
    setInkRole(label, InkRole::ink2);
    layout->addWidget(label);
    auto* combo = new QComboBox(row);
    combo->setObjectName(QStringLiteral("taskHistoryEmployeeCombo"));
    combo->setPlaceholderText(_thT(THK::allEmployees));
    combo->addItem(_thT(THK::allEmployees), QVariant());
    for (const QString& name : summary.employees)
        combo->addItem(name, name);
    int current = 0;
    if (m_employee) {
        const int index = summary.employees.indexOf(*m_employee);
        // A chosen employee absent from this period: the hint shows, the choice stays.
        current = index < 0 ? -1 : index + 1;
    }
    combo->setCurrentIndex(current);
    connect(combo, &QComboBox::activated, this, [this, combo](int index) {
        const QVariant data = combo->itemData(index);
        // Rebuilding deletes the drop-down; let its signal finish first.
        QMetaObject::invokeMethod(
            this,
            [this, data] {
                selectEmployee(data.isValid() ? std::optional<QString>(data.toString())
                                              : std::nullopt);
            },
            Qt::QueuedConnection);
    });
    layout->addWidget(combo, 1);
    return row;
}

QWidget* TaskHistoryPage::buildBreakdown(const TaskHistorySummary& summary)
{
    const QString language = currentLanguageCode();
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("taskHistoryMix"));
    setTokenStyleSheet(card, [](const QWidget* w) {
        const VkThemeTokens tokens = vk(w);
        return QStringLiteral("QFrame#taskHistoryMix { background: %1; border: 1px solid %2;"
                              " border-radius: 14px; }"
                              " QLabel { color: %3; background: transparent; }")
            .arg(cssRgba(tokens.surface), cssRgba(tokens.border), cssRgba(tokens.ink));
    });
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    auto* title = new QLabel(_thT(THK::completionMix), card);
    title->setFont(AppTheme::textFont(TextRole::titleSmall, language));
    layout->addWidget(title);
    for (const EmployeeTaskKind kind : kEmployeeTaskKinds) {
        const int count = summary.kindCounts[static_cast<std::size_t>(kind)];
        if (count == 0)
            continue;
        auto* row = new QHBoxLayout;
        auto* swatch = new QLabel(card);
        swatch->setFixedSize(12, 12);
        swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;")
                                  .arg(cssRgba(QColor::fromRgba(employeeTaskKindColor(kind)))));
        row->addWidget(swatch);
        auto* label = new QLabel(_thT(employeeTaskKindBreakdownKey(kind)), card);
        label->setObjectName(QStringLiteral("taskHistoryMixLabel"));
        row->addWidget(label, 1);
        auto* number = new QLabel(QString::number(count), card);
        number->setObjectName(QStringLiteral("taskHistoryMixCount"));
        QFont bold = number->font();
        bold.setBold(true);
        number->setFont(bold);
        row->addWidget(number);
        layout->addLayout(row);
    }
    return card;
}

QWidget* TaskHistoryPage::buildDayHeader(const TaskDay& day)
{
    const QString language = currentLanguageCode();
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("taskHistoryDay"));
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(4, 8, 4, 2);
    auto* label = new QLabel(formatted(day.date, QStringLiteral("dddd, MMM d")), header);
    label->setObjectName(QStringLiteral("taskHistoryDayTitle"));
    label->setFont(AppTheme::textFont(TextRole::titleSmall, language));
    setInkRole(label, InkRole::ink);
    layout->addWidget(label);
    auto* badge = new QLabel(QString::number(day.completions.size()), header);
    badge->setObjectName(QStringLiteral("taskHistoryDayCount"));
    badge->setStyleSheet(QStringLiteral("border-radius: 9px; padding: 1px 8px;"));
    setSurfaceRole(badge, SurfaceRole::brandSoft);
    setInkRole(badge, InkRole::brand);
    layout->addWidget(badge);
    layout->addStretch(1);
    return header;
}

QCoro::Task<> TaskHistoryPage::exportPdf()
{
    QPointer<TaskHistoryPage> self(this);
    const TaskPeriod current = period();
    const TaskHistoryExport exporter = m_container.read(taskHistoryExportProvider);
    QString failure;
    bool failed = false;
    try {
        auto exported = exporter(current.from, current.to);
        co_await std::move(exported);
    } catch (const std::exception& e) {
        failed = true;
        failure = QString::fromUtf8(e.what());
    }
    if (!failed)
        co_return;
    logError(QStringLiteral("ui"), QStringLiteral("task_history_page#_pickCustomRange"), failure);
    if (!self)
        co_return;
    const QString message = currentLocalizations().tasksHistoryExportFailed(failure);
    // The red toast, held for 4 seconds rather than the usual 3.
    Toast::withAction(self, QString(), materialIcon(u"error", Qt::black), vk(self).danger, message,
                      {}, std::chrono::milliseconds(4000));
}

} // namespace varnek
