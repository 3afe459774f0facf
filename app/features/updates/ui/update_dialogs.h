#pragma once

// The update offer and the download progress windows of the update service, and the
// UpdateUi that shows them over the window the context resolver names.

#include <QDialog>
#include <QPointer>

#include <functional>

#include "core/services/update_service.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace varnek {

// Arabic, French or English after the context's language; anything else is English.
QString updateLanguageOf(const QWidget* context);

class UpdateDialog : public QDialog
{
    Q_OBJECT
public:
    UpdateDialog(const UpdateInfo& info, QWidget* parent);

    UpdateDialogChoice choice() const { return m_choice; }
    // Absent for a mandatory update.
    QPushButton* laterButton() const { return m_later; }
    QPushButton* updateButton() const { return m_update; }

    // A mandatory update refuses Escape and closing.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_mandatory = false;
    UpdateDialogChoice m_choice = UpdateDialogChoice::dismissed;
    QPushButton* m_later = nullptr;
    QPushButton* m_update = nullptr;
};

// Cannot be dismissed: it closes when the service is done with it.
class UpdateProgressDialog : public QDialog
{
    Q_OBJECT
public:
    UpdateProgressDialog(UpdateService* service, QWidget* parent);

    QProgressBar* bar() const { return m_bar; }
    QString percentText() const;

    void reject() override {}
    void finish();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();

    QPointer<UpdateService> m_service;
    QProgressBar* m_bar = nullptr;
    QLabel* m_percent = nullptr;
    bool m_finishing = false;
};

class WidgetUpdateUi final : public UpdateUi
{
public:
    // `contextResolver` gives the window to show over, or none before the root view exists.
    explicit WidgetUpdateUi(std::function<QWidget*()> contextResolver);

    bool hasContext() override;
    QCoro::Task<UpdateDialogChoice> showUpdateDialog(UpdateInfo info) override;
    void showProgress(UpdateService* service) override;
    void closeProgress() override;
    void showFailure(QString message) override;

private:
    std::function<QWidget*()> m_contextResolver;
    QPointer<UpdateProgressDialog> m_progress;
};

} // namespace varnek
