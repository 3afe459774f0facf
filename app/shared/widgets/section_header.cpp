#include "shared/widgets/section_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "shared/widgets/brand_gradient.h"

namespace varnek {
namespace {

QLabel* textLabel(const QString& text, QRgb colour, int size, QFont::Weight weight, double spacing,
                  QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(size);
    f.setWeight(weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(pal);
    // The colours are fixed: keep an application style sheet from repainting the text.
    label->setStyleSheet(QStringLiteral("color: #%1; background: transparent;")
                             .arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    return label;
}

} // namespace

SectionHeader::SectionHeader(const QIcon& icon, const QString& title, const QString& subtitle,
                             QWidget* trailing, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 12, 4, 12);
    row->setSpacing(0);
    auto* iconLabel = new QLabel(this);
    iconLabel->setFixedSize(18, 18);
    iconLabel->setPixmap(tintedIcon(icon, QColor::fromRgba(0xFF1E45E0), 18, devicePixelRatioF()));
    row->addWidget(iconLabel, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    m_title = textLabel(title, 0xFF14204F, 16, QFont::ExtraBold, -0.2, this);
    column->addWidget(m_title);
    if (!subtitle.isEmpty()) {
        column->addSpacing(2);
        m_subtitle = textLabel(subtitle, 0xFF857C71, 12, QFont::Medium, 0, this);
        column->addWidget(m_subtitle);
    }
    row->addLayout(column, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

} // namespace varnek
