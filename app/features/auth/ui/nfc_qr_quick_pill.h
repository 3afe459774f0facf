#pragma once

// The small pill with which the login page opens the badge dialog.

#include <QAbstractButton>

#include <functional>

namespace varnek::login {

class NfcQrQuickPill final : public QAbstractButton
{
public:
    explicit NfcQrQuickPill(std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label() const;
};

} // namespace varnek::login
