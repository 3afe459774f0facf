#pragma once

// A small coloured status label of the HR pages.

#include <QString>
#include <QWidget>

namespace varnek {

enum class ChipVariant { brand, success, warning, error, neutral };

struct ChipColours
{
    QColor background;
    QColor text;
};
// The fixed colours of a variant (the same in both themes).
ChipColours chipColours(ChipVariant variant, const QWidget* widget = nullptr);

class PremiumChip : public QWidget
{
    Q_OBJECT
public:
    explicit PremiumChip(QString label, ChipVariant variant = ChipVariant::neutral,
                         QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setVariant(ChipVariant variant);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    QString m_label;
    ChipVariant m_variant;
};

} // namespace varnek
