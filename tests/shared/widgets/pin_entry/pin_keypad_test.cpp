// The PIN pads of the login card and of the lock screen, drawn: the backspace key's arrow
// points backwards along the line, to the left in English and French and to the right in
// Arabic, while the submit key's mark never turns.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>

#include "shared/widgets/pin_entry/pin_entry_view.h"

namespace varnek {
namespace {

// A mark heavier on its left: where its ink lies tells which way it is drawn.
QIcon leftHeavyMark()
{
    QPixmap mark(64, 64);
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.fillRect(QRect(0, 8, 40, 48), Qt::white);
    p.end();
    return QIcon(mark);
}

// The x of the ink's middle, relative to the key's middle, from what the mark adds to a key
// drawn without it.
double inkOffset(QAbstractButton* key, QAbstractButton* blank)
{
    const QImage drawn = key->grab().toImage();
    const QImage plain = blank->grab().toImage();
    double sum = 0;
    double weight = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor a = drawn.pixelColor(x, y);
            const QColor b = plain.pixelColor(x, y);
            const double d = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
                             + std::abs(a.blue() - b.blue());
            sum += d * x;
            weight += d;
        }
    return weight > 0 ? sum / weight - (drawn.width() - 1) / 2.0 : 0;
}

TEST(PinKeypadMarks, BackspaceTurnsRoundInRightToLeftAndSubmitDoesNot)
{
    struct Case
    {
        const char* name;
        PinEntryLook look;
        Qt::LayoutDirection direction;
        bool backspaceOnTheLeft;
    };
    const Case cases[] = {
        {"login, left to right", PinEntryLook::loginCard, Qt::LeftToRight, true},
        {"login, right to left", PinEntryLook::loginCard, Qt::RightToLeft, false},
        {"lock, left to right", PinEntryLook::lockScreen, Qt::LeftToRight, true},
        {"lock, right to left", PinEntryLook::lockScreen, Qt::RightToLeft, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PinKeypad pad(
            c.look, {leftHeavyMark(), leftHeavyMark()}, [](int) {}, [] {}, [] {});
        PinKeypad blankPad(
            c.look, {QIcon(), QIcon()}, [](int) {}, [] {}, [] {});
        for (PinKeypad* p : {&pad, &blankPad}) {
            p->setLayoutDirection(c.direction);
            p->place(QSizeF(300, 400));
            p->setState(false, true);
        }
        const double backspace = inkOffset(pad.backspaceKey(), blankPad.backspaceKey());
        const double submit = inkOffset(pad.submitKey(), blankPad.submitKey());
        if (c.backspaceOnTheLeft)
            EXPECT_LT(backspace, -2);
        else
            EXPECT_GT(backspace, 2);
        EXPECT_LT(submit, -2);
    }
}

} // namespace
} // namespace varnek
