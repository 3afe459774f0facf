#pragma once

// What the user sees in place of a view that failed to build: a short Arabic message, the
// lines that locate the failure in the app's code, and one button that repairs the
// preferences file and goes back. Always Arabic and right to left, whatever the app's
// language; a full disk gets a message of its own.

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

#include "core/diagnostics/friendly_error_text.h"

class QLabel;
class QPushButton;

namespace varnek {

class AppRouter;

class FriendlyErrorBox final : public QWidget
{
    Q_OBJECT
public:
    // The preferences repair: backs up and resets the file and goes on with empty
    // preferences. Never fails.
    using Repair = std::function<QCoro::Task<>()>;

    // `repair` may be empty (nothing to repair yet); `router` is the navigator the view
    // goes back in, if any.
    FriendlyErrorBox(FailedViewDetails details, Repair repair = {}, AppRouter* router = nullptr,
                     QWidget* parent = nullptr);

    const FailedViewDetails& details() const { return m_details; }
    QLabel* messageLabel() const { return m_message; }
    QLabel* detailLabel() const { return m_detail; }
    QPushButton* repairButton() const { return m_button; }

Q_SIGNALS:
    // After the repair has run and the back step was taken or skipped.
    void repairFinished();

private:
    static QCoro::Task<> repairAndGoBack(QPointer<FriendlyErrorBox> self, Repair repair,
                                         QPointer<AppRouter> router);

    FailedViewDetails m_details;
    Repair m_repair;
    QPointer<AppRouter> m_router;
    QLabel* m_message = nullptr;
    QLabel* m_detail = nullptr;
    QPushButton* m_button = nullptr;
};

} // namespace varnek
