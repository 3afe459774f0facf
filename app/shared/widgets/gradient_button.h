#pragma once

// The app's showcase button: a gradient pill with a white label, a spinner while its action
// runs, and a faded look while it cannot be pressed.

#include <QIcon>
#include <QLinearGradient>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace varnek {

class GradientButton : public QWidget
{
    Q_OBJECT
public:
    explicit GradientButton(QString label, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setIcon(const QIcon& icon);
    // Null disables the button.
    void setOnPressed(std::function<void()> onPressed);
    void setLoading(bool loading);
    void setButtonHeight(int height);
    // In object-bounding coordinates; none gives the brand gradient.
    void setGradient(std::optional<QLinearGradient> gradient);
    void setHorizontalPadding(int padding);
    // Take the full available width.
    void setExpand(bool expand);

    bool isLoading() const { return m_loading; }
    // Pressable: it has an action and is not loading.
    bool isInteractive() const { return m_onPressed && !m_loading; }
    // The opacity the button is drawn at (0.55 while not interactive, moving over 150 ms).
    double drawnOpacity() const { return m_opacity; }
    // 0 shows the label, 1 the spinner; moves over 200 ms.
    double spinnerShare() const { return m_spinnerShare; }
    // Where the pill is drawn; the rest of the widget is room for its shadow.
    QRectF boxRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void stateChanged();
    void animate(QVariantAnimation* animation, double target, int ms);
    void trigger();

    QString m_label;
    QIcon m_icon;
    std::function<void()> m_onPressed;
    bool m_loading = false;
    int m_height = 50;
    std::optional<QLinearGradient> m_gradient;
    int m_padding = 22;
    bool m_pressed = false;
    double m_opacity = 0.55;
    double m_spinnerShare = 0;
    double m_spinnerAngle = 0;
    QVariantAnimation* m_opacityAnimation;
    QVariantAnimation* m_contentAnimation;
    QVariantAnimation* m_spinAnimation;
};

} // namespace varnek
