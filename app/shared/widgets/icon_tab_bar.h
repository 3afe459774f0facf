#pragma once

// A tab bar whose tabs show their icon right beside the label, the two centred together in
// the tab, before the label in the reading direction. The style sheet's own tabs put the
// icon against the tab's edge, far from a label centred in a wide tab.

#include <QTabBar>

namespace varnek {

class IconTabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit IconTabBar(QWidget* parent = nullptr);

    // Where tab `index` draws its icon and its label; empty icon rect for a tab without one.
    QRect iconRect(int index) const;
    QRect labelRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kGap = 8;
};

} // namespace varnek
