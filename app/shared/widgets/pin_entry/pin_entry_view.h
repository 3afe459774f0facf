#pragma once

// The PIN entry as it is drawn and touched: the row of dots over the twelve-key pad. It
// shows a PinEntryState and hands it the keys; it decides nothing itself. The login page
// and the lock screen share it, each with its own look: the login card's accented dots
// with the refusal under them and its large keys, or the lock screen's white dots and
// compact keys.

#include <QIcon>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QVariantAnimation;

namespace varnek {

class PinEntryState;

enum class PinEntryLook { loginCard, lockScreen };

// The pad's two symbol keys; the lock screen's icons are drawn faint when disabled.
struct PinKeyIcons
{
    QIcon submit;
    QIcon backspace;
};

// The row of 4 to 6 dots, filled as digits arrive; it jolts sideways after a refusal.
class PinDots final : public QWidget
{
public:
    explicit PinDots(PinEntryLook look, QWidget* parent = nullptr);
    void show(int digits, bool error, bool shake);
    int circleCount() const;
    // The login card writes the refusal under its dots.
    QString _errorText() const;
    bool errorShown() const { return m_error; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintLoginCard(QPainter& p);
    void paintLockScreen(QPainter& p);

    PinEntryLook m_look;
    int m_digits = 0;
    bool m_error = false;
    bool m_shake = false;
    double m_offset = 0;
    QVariantAnimation* m_jolt;
};

// The digits 1 to 9 in three rows, then submit, 0 and backspace.
class PinKeypad final : public QWidget
{
public:
    PinKeypad(PinEntryLook look, const PinKeyIcons& icons, std::function<void(int)> onDigit,
              std::function<void()> onSubmit, std::function<void()> onBackspace,
              QWidget* parent = nullptr);
    void setState(bool busy, bool canSubmit);
    // The login card's pad lays its keys out in `available` (the key height is 0.7 x the
    // width without room, and never below kMinKeyHeight); the lock screen's keys have a
    // fixed size.
    void place(QSizeF available);
    // The shortest key a finger still hits surely.
    static constexpr double kMinKeyHeight = 48;
    // The least height the login card's pad takes, with its gaps.
    static constexpr double kMinLoginPadHeight = 4 * kMinKeyHeight + 3 * 10;
    QAbstractButton* submitKey() const { return m_submit; }
    QAbstractButton* backspaceKey() const { return m_backspace; }
    QAbstractButton* digitKey(int digit) const;
    double keyWidth() const { return m_keyWidth; }
    double keyHeight() const { return m_keyHeight; }
    double gap() const { return m_gap; }

private:
    PinEntryLook m_look;
    QList<QAbstractButton*> m_digits;
    QAbstractButton* m_submit;
    QAbstractButton* m_backspace;
    double m_keyWidth = 0;
    double m_keyHeight = 0;
    double m_gap = 10;
};

class PinEntryView final : public QWidget
{
public:
    PinEntryView(PinEntryState& state, PinEntryLook look, const PinKeyIcons& icons,
                 QWidget* parent = nullptr);

    PinDots* dots() const { return m_dots; }
    PinKeypad* keypad() const { return m_keypad; }

    // Digits, Backspace or Delete, and Enter; true when the key was the entry's.
    bool handleKey(QKeyEvent* event);
    // The login card: the dots on top, then after `gapAfterDots` the pad laid out in
    // `padBox`; the view takes the height of both.
    void place(QSizeF padBox, double gapAfterDots);

private:
    void refresh();

    PinEntryState& m_state;
    PinEntryLook m_look;
    PinDots* m_dots;
    PinKeypad* m_keypad;
};

} // namespace varnek
