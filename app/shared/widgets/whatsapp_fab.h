#pragma once

// The settings page's floating support button: opens a WhatsApp chat with the vendor's
// support number and a prepared message in the UI language.

#include <QAbstractButton>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace varnek {

class WhatsAppLogo;

// Where the support number comes from: the public settings once they are wired in; until
// then, and whenever that source fails, the built-in one.
using SupportNumberSource = std::function<QCoro::Task<QString>()>;

class WhatsAppFab : public QAbstractButton
{
public:
    static constexpr QRgb kBackground = 0xFF25D366;
    static constexpr int kDiameter = 56;

    explicit WhatsAppFab(QWidget* parent = nullptr);

    // Replaces the number source for every button; an empty one restores the built-in number.
    static void setSupportNumberSource(SupportNumberSource source);
    // The number used when no source is set or the source fails.
    static QString builtInSupportNumber();

    // Fetches the number and opens the chat (what a press does); the task ends after the
    // open was asked for, or at once when the button went away meanwhile.
    QCoro::Task<> openChat();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    WhatsAppLogo* m_logo;
};

} // namespace varnek
