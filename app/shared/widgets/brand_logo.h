#pragma once

// The app's mark: a white "V" on the brand gradient, with the brand glow.

#include <QWidget>

namespace varnek {

class BrandLogo : public QWidget
{
    Q_OBJECT
public:
    explicit BrandLogo(double size = 32, bool glow = true, QWidget* parent = nullptr);

    // Where the square is drawn; the rest of the widget is room for the glow.
    QRectF squareRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    bool m_glow;
};

} // namespace varnek
