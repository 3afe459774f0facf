#pragma once

// The card of the HR pages: a warm surface box with a white rim and the light card
// shadow, optionally pressable and optionally marked by a coloured strip on its start edge.

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace varnek {

struct CardAccent
{
    QColor color;
    static CardAccent amber() { return {QColor::fromRgba(0xFFD97706)}; }
};

class PremiumCard : public QWidget
{
    Q_OBJECT
public:
    explicit PremiumCard(QWidget* child = nullptr, QWidget* parent = nullptr);

    // The card takes ownership of `child`; a previous child is deleted.
    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }
    void setPadding(int padding);
    void setRadius(double radius);
    void setAccent(std::optional<CardAccent> accent);
    // Null makes the card inert again.
    void setOnTap(std::function<void()> onTap);

    // Where the box is drawn; the rest of the widget is room for its shadow.
    QRectF boxRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateMargins();

    QVBoxLayout* m_layout;
    QWidget* m_child = nullptr;
    int m_padding = 16;
    double m_radius = 20;
    std::optional<CardAccent> m_accent;
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

} // namespace varnek
