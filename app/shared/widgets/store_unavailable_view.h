#pragma once

// Shown instead of every page while the shop's data file cannot be opened: what is wrong,
// which file, what to do about it, and a button that tries again. In the app's language.

#include <QWidget>

#include <functional>

#include "core/database/store_open_failure.h"

class QLabel;
class QPushButton;

namespace varnek {

class StoreUnavailableView final : public QWidget
{
    Q_OBJECT
public:
    StoreUnavailableView(StoreOpenFailure failure, std::function<void()> retry,
                         QWidget* parent = nullptr);

    const StoreOpenFailure& failure() const { return m_failure; }
    QLabel* reasonLabel() const { return m_reason; }
    QLabel* actionLabel() const { return m_action; }
    QLabel* pathLabel() const { return m_path; }
    QPushButton* retryButton() const { return m_retry; }

    // The sentence naming the problem and the one saying what to do, in the app's language.
    static QString reasonText(const StoreOpenFailure& failure);
    static QString actionText(const StoreOpenFailure& failure);

private:
    StoreOpenFailure m_failure;
    QLabel* m_reason = nullptr;
    QLabel* m_action = nullptr;
    QLabel* m_path = nullptr;
    QPushButton* m_retry = nullptr;
};

} // namespace varnek
