#pragma once

// A user's avatar: a coloured disc with a male or female silhouette, optionally ringed
// when selected. The login screen and the employee form show it.

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

namespace varnek {

enum class AvatarPreset { male, female };
enum class AvatarSize { small, medium, large, custom };
enum class AvatarSelected { no, yes };

// "female", "cashierF" and "cashier_f" are female; every other text, none included, male.
AvatarPreset avatarPresetFromString(const QString& preset);

// The gradient of a colour name, light then dark; an unknown name or none gives "blue".
std::pair<QColor, QColor> avatarGradientFor(const QString& colourName);

// The drawn diameter: `diameter` when set, else 32, 48, 72 or the custom size (48 without one).
int avatarDiameter(std::optional<double> diameter, AvatarSize size,
                   std::optional<double> customSize);

class VarnekAvatar : public QWidget
{
public:
    explicit VarnekAvatar(QWidget* parent = nullptr);

    void setPreset(const QString& preset);
    void setColor(const QString& colour);
    void setDiameter(std::optional<double> diameter);
    void setAvatarSize(AvatarSize size, std::optional<double> customSize = std::nullopt);
    void setSelected(AvatarSelected selected);

    QString preset() const { return m_preset; }
    QString color() const { return m_color; }
    bool isSelected() const { return m_selected == AvatarSelected::yes; }
    int side() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applySize();
    void applyShadow();
    QPixmap silhouette(int side, qreal ratio) const;

    QString m_preset;
    QString m_color;
    std::optional<double> m_diameter;
    AvatarSize m_size = AvatarSize::medium;
    std::optional<double> m_customSize;
    AvatarSelected m_selected = AvatarSelected::no;
    // The silhouette layer, drawn again only when the preset, colour or size changes.
    mutable QPixmap m_cache;
    mutable QString m_cacheKey;
};

} // namespace varnek
