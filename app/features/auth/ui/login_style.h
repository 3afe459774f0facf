#pragma once

// The login screen sits on the brand gradient in every mode: its texts and lines are the
// theme's ink on that gradient, at the level named for each use, and labels made in it.

#include <QColor>
#include <QFont>
#include <QString>

#include "core/theme/vk_theme_tokens.h"

class QLabel;
class QScrollArea;
class QWidget;

namespace varnek::login {

// The ink on the brand gradient for `use`, from the theme in force for `widget`.
QColor onBrand(const QWidget* widget, OnBrand use);
// A centred label of `pixelSize` and `weight` in `colour`.
QLabel* loginLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& colour,
                   QWidget* parent);

// Puts `content` into `area` with both see-through, so the page's background shows
// (a scroll area otherwise fills its content with the theme's window colour).
void setSeeThroughContent(QScrollArea* area, QWidget* content);

} // namespace varnek::login
