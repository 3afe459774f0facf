#pragma once

// The heading of a block on the HR pages: brand icon, title, optional subtitle and an
// optional widget at the end. Drawn in the light colours whatever the theme.

#include <QIcon>
#include <QWidget>

class QLabel;

namespace varnek {

class SectionHeader : public QWidget
{
    Q_OBJECT
public:
    SectionHeader(const QIcon& icon, const QString& title, const QString& subtitle = {},
                  QWidget* trailing = nullptr, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }

private:
    QLabel* m_title;
    QLabel* m_subtitle = nullptr;
};

} // namespace varnek
