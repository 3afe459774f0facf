#include "shared/widgets/section_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/theme/token_roles.h"
#include "core/theme/vk_theme_tokens.h"
#include "shared/widgets/brand_gradient.h"

namespace varnek {
namespace {

QLabel* textLabel(const QString& text, QColor VkThemeTokens::*colour, int size,
                  QFont::Weight weight, double spacing, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(size);
    f.setWeight(weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, vk(parent).*colour);
    label->setPalette(pal);
    // A sheet of its own: the application's sheet would otherwise colour the text.
    setTokenStyleSheet(label, [colour](const QWidget* w) {
        return QStringLiteral("color: %1; background: transparent;").arg((vk(w).*colour).name());
    });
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
    iconLabel->setPixmap(tintedIcon(icon, vk(this).sectionIcon, 18, devicePixelRatioF()));
    row->addWidget(iconLabel, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    m_title = textLabel(title, &VkThemeTokens::sectionTitle, 16, QFont::ExtraBold, -0.2, this);
    column->addWidget(m_title);
    if (!subtitle.isEmpty()) {
        column->addSpacing(2);
        m_subtitle = textLabel(subtitle, &VkThemeTokens::sectionSubtitle, 12, QFont::Medium, 0,
                               this);
        column->addWidget(m_subtitle);
    }
    row->addLayout(column, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

} // namespace varnek
