#pragma once

// What the administrator gate and the password confirmation share: a small modal card with a
// red lock, a message, one hidden password field with an eye toggle, Cancel and a filled
// submit button. The typed text goes, exactly as typed, to a verifier; the dialog closes
// accepted only on a yes, and stays open with "Incorrect password" on a no.

#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace varnek {

class GradientButton;

// Answers whether the typed secret is right. It may fail; the dialog then refuses.
using PasswordVerifier = std::function<QCoro::Task<bool>(QString)>;

struct SecretPromptTexts
{
    QString title;
    QString body;
    QString fieldLabel;
    QString cancel;
    QString submit;
    QString required;  // an empty field
    QString incorrect; // a refusal
};

enum class SecretPromptLook {
    standard, // brand-coloured submit button, the roomy field
    danger,   // red submit button, the compact field
};

class SecretPromptDialog : public QDialog
{
    Q_OBJECT

public:
    // `logSource` names the dialog in the error log when the verifier fails.
    SecretPromptDialog(SecretPromptTexts texts, PasswordVerifier verifier, SecretPromptLook look,
                       QString logSource, QWidget* parent);
    ~SecretPromptDialog() override;

    bool isBusy() const { return m_busy; }
    QString errorText() const;
    QLineEdit* field() const { return m_field; }
    bool isTextHidden() const;

    // Enter and the submit button: ignored while busy.
    void submit();

    // Shows `dialog` modal over the window of its parent and waits for it: its result, or
    // Rejected when it goes away unanswered (its window closed).
    static QCoro::Task<int> run(QDialog* dialog);

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> _submit(QString secret);
    void retheme();
    void showEye();
    void setBusy(bool busy);
    void setError(const QString& text);

    SecretPromptTexts m_texts;
    PasswordVerifier m_verifier;
    QString m_logSource;
    bool m_busy = false;
    QLineEdit* m_field = nullptr;
    QAction* m_key = nullptr;
    QAction* m_eye = nullptr;
    QLabel* m_lock = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_body = nullptr;
    QLabel* m_fieldLabel = nullptr;
    bool m_danger = false;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    GradientButton* m_submit = nullptr;
};

} // namespace varnek
