#pragma once

// The login screen's own dark palette: white at an opacity for every text and line, and
// labels made in it.

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QScrollArea;
class QWidget;

namespace varnek::login {

// White at `alpha` (0 to 1).
QColor loginWhite(double alpha);
// A centred label of `pixelSize` and `weight` in `colour`.
QLabel* loginLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& colour,
                   QWidget* parent);

// Puts `content` into `area` with both see-through, so the page's background shows
// (a scroll area otherwise fills its content with the theme's window colour).
void setSeeThroughContent(QScrollArea* area, QWidget* content);

} // namespace varnek::login
