#pragma once

// What a list shows when it has nothing: a faint icon in a circle, a title, an optional
// message and an optional action button.

#include <QIcon>
#include <QWidget>

class QLabel;

namespace varnek {

class GradientButton;

class EmptyState : public QWidget
{
    Q_OBJECT
public:
    // Takes ownership of `action`.
    EmptyState(const QIcon& icon, const QString& title, const QString& message = {},
               GradientButton* action = nullptr, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* messageLabel() const { return m_message; }

private:
    QLabel* m_title;
    QLabel* m_message = nullptr;
};

} // namespace varnek
