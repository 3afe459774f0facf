#include "features/auth/ui/login_style.h"

#include <QLabel>
#include <QScrollArea>

namespace varnek::login {

QColor onBrand(const QWidget* widget, OnBrand use) { return vk(widget).signIn.onBrandAt(use); }

QLabel* loginLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& colour,
                   QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void setSeeThroughContent(QScrollArea* area, QWidget* content)
{
    area->setWidget(content);
    area->setFrameShape(QFrame::NoFrame);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

} // namespace varnek::login
