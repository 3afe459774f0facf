#pragma once

// The WhatsApp mark, painted: a green speech bubble with a white handset. White at a size
// under 48 (a white button's icon) sets the mark on a white disc so it reads on green;
// otherwise the mark keeps its own colours.

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

namespace varnek {

class WhatsAppLogo : public QWidget
{
public:
    static constexpr QRgb kWhatsAppGreen = 0xFF25D366;

    explicit WhatsAppLogo(double size, std::optional<QColor> color = std::nullopt,
                          QWidget* parent = nullptr);

    double logoSize() const { return m_size; }
    std::optional<QColor> color() const { return m_color; }
    // Whether the mark sits in a white disc (white colour, size under 48).
    bool onWhiteDisc() const;

    QSize sizeHint() const override;

    // Paints the mark filling `box` (a square), the bubble in `bubble`, the handset in `ink`.
    static void paintMark(QPainter& painter, const QRectF& box, const QColor& bubble,
                          const QColor& ink);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    std::optional<QColor> m_color;
};

} // namespace varnek
