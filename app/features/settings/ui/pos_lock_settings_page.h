#pragma once

// The point-of-sale lock settings: the daily scheduled lock and its time, the lock after
// every sale, the inactivity lock and its timeout, and whether the cash register shows its
// lock button. Every change is stored at once; there is no save button.

#include <QTime>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/provider_container.h"

class QAbstractButton;
class QComboBox;
class QLabel;

namespace varnek {

class PageRegistry;

class PosLockSettingsPage : public QWidget
{
    Q_OBJECT
public:
    // The timeout choices, in minutes.
    static const std::vector<int>& timeoutChoices();
    // What the timeout drop-down shows for the stored minutes: them when they are one of
    // the choices, else 5.
    static int shownTimeout(int storedMinutes);
    // The hour and minute the time picker opens at for a stored text: 22 when the hour is
    // unreadable, 0 when the minute is.
    static QTime pickerStart(const QString& stored);
    // "HH:MM" with leading zeros.
    static QString timeText(const QTime& time);

    // Asks for a time starting at the given one; nothing when cancelled.
    using TimePicker =
        std::function<QCoro::Task<std::optional<QTime>>(QWidget* parent, QTime start)>;

    explicit PosLockSettingsPage(ProviderContainer& container, QWidget* parent = nullptr);

    void setTimePicker(TimePicker picker) { m_timePicker = std::move(picker); }

    QAbstractButton* scheduledSwitch() const { return m_scheduled; }
    QAbstractButton* afterSaleSwitch() const { return m_afterSale; }
    QAbstractButton* inactivitySwitch() const { return m_inactivity; }
    QAbstractButton* showButtonSwitch() const { return m_showButton; }
    QWidget* timeRow() const { return m_timeRow; }
    QLabel* timeValue() const { return m_timeValue; }
    QWidget* timeoutRow() const { return m_timeoutRow; }
    QComboBox* timeoutBox() const { return m_timeout; }
    // Opens the time picker as a tap on the time row does; done once it is answered.
    QCoro::Task<> pickTime();

private:
    void refresh();

    ProviderContainer* m_container;
    std::vector<ProviderSubscription> m_subscriptions;
    TimePicker m_timePicker;
    QAbstractButton* m_scheduled = nullptr;
    QWidget* m_timeRow = nullptr;
    QLabel* m_timeValue = nullptr;
    QAbstractButton* m_afterSale = nullptr;
    QAbstractButton* m_inactivity = nullptr;
    QWidget* m_timeoutRow = nullptr;
    QComboBox* m_timeout = nullptr;
    QAbstractButton* m_showButton = nullptr;
    bool m_refreshing = false;
};

// Puts the page into the registry under "PosLockSettingsPage".
void registerPosLockSettingsPage(PageRegistry& registry, ProviderContainer& container);

} // namespace varnek
