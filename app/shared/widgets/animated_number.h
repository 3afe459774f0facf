#pragma once

// A figure that counts to its new value: the KPI cards of the reports, the customer
// analytics and the inventory overview. Each new value counts from the value before it
// (0 at first) over 900 ms, easing out; with motion off it shows the value at once.

#include <QLabel>

#include <chrono>
#include <functional>

class QVariantAnimation;

namespace varnek {

// Turns a value into text with `decimals` digits after the point (money formatting,
// grouping, Latin digits are the caller's choice).
using NumberFormatter = std::function<QString(double value, int decimals)>;

class AnimatedNumber : public QLabel
{
public:
    static constexpr std::chrono::milliseconds kDuration{900};

    explicit AnimatedNumber(QWidget* parent = nullptr);

    // Counts from the previous value to `value`; the same value again changes nothing.
    void setValue(double value);
    void setDecimals(int decimals);
    void setPrefix(const QString& prefix);
    void setSuffix(const QString& suffix);
    // An empty formatter restores the plain one ("1250.50": point, no grouping).
    void setFormatter(NumberFormatter formatter);

    double value() const { return m_value; }
    // The figure on screen now, mid-count included.
    double shownValue() const { return m_shown; }
    // The value the running (or last) count started from.
    double previous() const { return m_previous; }

private:
    void display(double shown);

    double m_value = 0;
    double m_previous = 0;
    double m_shown = 0;
    bool m_hasValue = false;
    int m_decimals = 0;
    QString m_prefix;
    QString m_suffix;
    NumberFormatter m_formatter;
    QVariantAnimation* m_animation;
};

} // namespace varnek
