#include "features/settings/ui/pos_lock_settings_page.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "core/auth/auto_lock_service.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/router/app_routes.h"
#include "core/theme/token_roles.h"
#include "core/theme/vk_theme_tokens.h"
#include "platform/detached_task.h"
#include "shared/widgets/secret_prompt_dialog.h"

namespace varnek {

namespace {

// An on/off switch: a pill track with a round thumb at the end that is on.
class LockSettingSwitch : public QAbstractButton
{
public:
    explicit LockSettingSwitch(QWidget* parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setFixedSize(46, 26);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(Qt::NoPen);
        p.setBrush(isChecked() ? vk(this).brand : vk(this).borderStrong);
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const double d = track.height() - 6;
        const bool atEnd = isChecked() != (layoutDirection() == Qt::RightToLeft);
        const double x = atEnd ? track.right() - 3 - d : track.left() + 3;
        p.setBrush(vk(this).onColour);
        p.drawEllipse(QRectF(x, track.top() + 3, d, d));
    }
};

// A row that reacts to a tap anywhere on it.
class TapRow : public QWidget
{
public:
    TapRow(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-size: 15px;"));
    return label;
}

QWidget* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    setTokenStyleSheet(line, [](const QWidget* w) {
        return QStringLiteral("background: %1; border: none;").arg(vk(w).border.name());
    });
    return line;
}

// Waits without a loop of its own, so the lock screen can hold it and give it back.
QCoro::Task<std::optional<QTime>> standardTimePicker(QWidget* parent, QTime start)
{
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(currentLocalizations().settingsPosLockLockTime());
    auto* layout = new QVBoxLayout(dialog);
    auto* edit = new QTimeEdit(start, dialog);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Read as it is accepted: the dialog deletes itself once it closes.
    auto picked = std::make_shared<std::optional<QTime>>();
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [picked, edit] { *picked = edit->time(); });
    QCoro::Task<int> answer = SecretPromptDialog::run(dialog);
    co_await std::move(answer);
    co_return *picked;
}

} // namespace

const std::vector<int>& PosLockSettingsPage::timeoutChoices()
{
    // 0 would mean "no timer": it is never offered.
    static const std::vector<int> choices{1, 3, 5, 10, 15, 30, 60};
    return choices;
}

int PosLockSettingsPage::shownTimeout(int storedMinutes)
{
    const auto& choices = timeoutChoices();
    if (storedMinutes >= 1
        && std::find(choices.begin(), choices.end(), storedMinutes) != choices.end())
        return storedMinutes;
    return 5;
}

QTime PosLockSettingsPage::pickerStart(const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char(':'));
    bool hourOk = false;
    int hour = parts.value(0).toInt(&hourOk);
    if (!hourOk)
        hour = 22;
    bool minuteOk = false;
    int minute = parts.size() > 1 ? parts[1].toInt(&minuteOk) : 0;
    if (!minuteOk)
        minute = 0;
    // The picker only holds a real clock time.
    return QTime(qBound(0, hour, 23), qBound(0, minute, 59));
}

QString PosLockSettingsPage::timeText(const QTime& time)
{
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

PosLockSettingsPage::PosLockSettingsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(&container), m_timePicker(standardTimePicker)
{
    setObjectName(QStringLiteral("PosLockSettingsPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* title = new QLabel(currentLocalizations().settingsPosLockTitle(), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setContentsMargins(20, 16, 20, 12);
    outer->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll, 1);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(20, 4, 20, 20);
    rows->setSpacing(0);
    scroll->setWidget(list);

    const auto switchRow = [&](const QString& text, QAbstractButton*& sw) {
        auto* row = new QWidget(list);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 12, 0, 12);
        h->addWidget(rowLabel(text, row), 1);
        sw = new LockSettingSwitch(row);
        h->addWidget(sw, 0);
        rows->addWidget(row);
    };
    const auto controller = [this] { return m_container->read(autoLockControllerProvider); };

    switchRow(currentLocalizations().settingsPosLockScheduledLock(), m_scheduled);
    m_timeRow = new TapRow(
        [this] { runDetached(QStringLiteral("pos_lock_settings_page#pickTime"), pickTime()); },
        list);
    {
        auto* h = new QHBoxLayout(m_timeRow);
        h->setContentsMargins(0, 10, 0, 10);
        h->addWidget(rowLabel(currentLocalizations().settingsPosLockLockTime(), m_timeRow), 1);
        m_timeValue = new QLabel(m_timeRow);
        QFont bold = m_timeValue->font();
        bold.setBold(true);
        m_timeValue->setFont(bold);
        h->addWidget(m_timeValue, 0);
    }
    rows->addWidget(m_timeRow);
    rows->addWidget(divider(list));
    switchRow(currentLocalizations().settingsPosLockLockAfterEverySale(), m_afterSale);
    rows->addWidget(divider(list));
    switchRow(currentLocalizations().settingsPosLockLockAfterInactivity(), m_inactivity);
    m_timeoutRow = new QWidget(list);
    {
        auto* h = new QHBoxLayout(m_timeoutRow);
        h->setContentsMargins(0, 6, 0, 10);
        h->addWidget(
            rowLabel(currentLocalizations().settingsPosLockInactivityTimeout(), m_timeoutRow), 1);
        m_timeout = new QComboBox(m_timeoutRow);
        for (int minutes : timeoutChoices())
            m_timeout->addItem(QString::number(minutes), minutes);
        h->addWidget(m_timeout, 0);
    }
    rows->addWidget(m_timeoutRow);
    rows->addWidget(divider(list));
    switchRow(currentLocalizations().settingsPosLockShowLockButton(), m_showButton);
    rows->addStretch(1);

    // Each switch asks the controller and then shows what is stored, so a change the
    // controller refused springs back.
    connect(m_scheduled, &QAbstractButton::clicked, this, [this, controller](bool on) {
        controller()->setScheduledEnabled(on);
        refresh();
    });
    connect(m_afterSale, &QAbstractButton::clicked, this, [this, controller](bool on) {
        controller()->setAfterSale(on);
        refresh();
    });
    connect(m_inactivity, &QAbstractButton::clicked, this, [this, controller](bool on) {
        const auto c = controller();
        c->setInactivityEnabled(on);
        // An inactivity lock without a timeout would never fire.
        if (on && m_container->read(autoLockMinutesProvider) < 1)
            c->setMinutes(5);
        refresh();
    });
    connect(m_showButton, &QAbstractButton::clicked, this, [this, controller](bool on) {
        controller()->setShowButton(on);
        refresh();
    });
    connect(m_timeout, &QComboBox::activated, this, [this, controller](int index) {
        controller()->setMinutes(m_timeout->itemData(index).toInt());
        refresh();
    });

    const auto again = [this](const auto&) { refresh(); };
    m_subscriptions.push_back(container.listen(lockScheduledEnabledProvider, again));
    m_subscriptions.push_back(container.listen(lockScheduledTimeProvider, again));
    m_subscriptions.push_back(container.listen(lockAfterSaleProvider, again));
    m_subscriptions.push_back(container.listen(lockInactivityEnabledProvider, again));
    m_subscriptions.push_back(container.listen(autoLockMinutesProvider, again));
    m_subscriptions.push_back(container.listen(lockShowButtonProvider, again));
    refresh();
}

void PosLockSettingsPage::refresh()
{
    ProviderContainer& c = *m_container;
    const bool scheduled = c.read(lockScheduledEnabledProvider);
    const bool inactivity = c.read(lockInactivityEnabledProvider);
    m_scheduled->setChecked(scheduled);
    m_timeRow->setVisible(scheduled);
    m_timeValue->setText(c.read(lockScheduledTimeProvider));
    m_afterSale->setChecked(c.read(lockAfterSaleProvider));
    m_inactivity->setChecked(inactivity);
    m_timeoutRow->setVisible(inactivity);
    m_timeout->setCurrentIndex(m_timeout->findData(shownTimeout(c.read(autoLockMinutesProvider))));
    m_showButton->setChecked(c.read(lockShowButtonProvider));
}

QCoro::Task<> PosLockSettingsPage::pickTime()
{
    const QTime start = pickerStart(m_container->read(lockScheduledTimeProvider));
    if (!m_timePicker)
        co_return;
    QPointer<PosLockSettingsPage> self(this);
    auto asking = m_timePicker(this, start);
    const std::optional<QTime> picked = co_await std::move(asking);
    if (!self || !picked)
        co_return;
    m_container->read(autoLockControllerProvider)->setScheduledTime(timeText(*picked));
    refresh();
}

void registerPosLockSettingsPage(PageRegistry& registry, ProviderContainer& container)
{
    ProviderContainer* c = &container;
    registry.add(QStringLiteral("PosLockSettingsPage"),
                 [c](const RouteMatch&) -> QWidget* { return new PosLockSettingsPage(*c); });
}

} // namespace varnek
