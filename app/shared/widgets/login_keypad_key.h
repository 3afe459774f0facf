#pragma once

// One key of the PIN pad on the login page, drawn on the page's dark background: a label or
// an icon on a rounded translucent card. Unlike the on-screen keyboard's keys it can take
// keyboard focus. A disabled key does nothing when tapped.

#include <QAbstractButton>
#include <QColor>
#include <QIcon>

class QVariantAnimation;

namespace varnek {

class LoginKeypadKey : public QAbstractButton
{
    Q_OBJECT
public:
    // `label` may be empty, in which case the icon is shown.
    LoginKeypadKey(const QString& label, const QIcon& icon, QSizeF size, QWidget* parent = nullptr);

    void setDisabledKey(bool disabled);
    bool isDisabledKey() const { return m_disabled; }
    void setAccent(bool accent);
    bool isAccent() const { return m_accent; }
    // An icon that points along the line (backspace) turns round in right-to-left.
    void setMirroredInRightToLeft(bool mirrored);

    // 0.5 x height, kept within 22 to 34.
    static double labelSizeFor(double height);
    // 0.9 x the label size, kept within 18 to 28.
    static double iconSizeFor(double height);

    // The card's look for the current state, as drawn.
    QColor cardFill() const;
    QColor cardBorder() const;
    QColor contentColour() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // Only an enabled key is ever tapped.
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void retarget();

    QSizeF m_size;
    bool m_disabled = false;
    bool m_accent = false;
    bool m_mirrored = false;
    QColor m_shownFill;
    QVariantAnimation* m_fade;
};

} // namespace varnek
