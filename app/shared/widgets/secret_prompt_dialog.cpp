#include "shared/widgets/secret_prompt_dialog.h"

#include <QAction>
#include <QFuture>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <exception>
#include <memory>

#include "core/diagnostics/error_log.h"
#include "core/theme/app_theme.h"
#include "core/theme/vk_theme_tokens.h"
#include "core/ui/material_icon.h"
#include "platform/detached_task.h"
#include "shared/widgets/gradient_button.h"

namespace varnek {
namespace {

constexpr int kWidth = 380;

QLinearGradient dangerGradient(const VkThemeTokens& tokens)
{
    QLinearGradient gradient(0, 0, 1, 0);
    gradient.setColorAt(0, tokens.destructive);
    gradient.setColorAt(1, tokens.destructiveDeep);
    return gradient;
}

} // namespace

SecretPromptDialog::SecretPromptDialog(SecretPromptTexts texts, PasswordVerifier verifier,
                                       SecretPromptLook look, QString logSource, QWidget* parent)
    : QDialog(parent), m_texts(std::move(texts)), m_verifier(std::move(verifier)),
      m_logSource(std::move(logSource))
{
    setModal(true);
    setWindowTitle(m_texts.title);
    setFixedWidth(kWidth);
    const bool compact = look == SecretPromptLook::danger;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    m_lock = new QLabel(this);
    auto* title = new QLabel(m_texts.title, this);
    title->setObjectName(QStringLiteral("secretPromptTitle"));
    title->setWordWrap(true);
    m_title = title;
    titleRow->addWidget(m_lock, 0, Qt::AlignTop);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
    column->addSpacing(12);

    auto* body = new QLabel(m_texts.body, this);
    body->setObjectName(QStringLiteral("secretPromptBody"));
    body->setWordWrap(true);
    m_body = body;
    column->addWidget(body);
    column->addSpacing(14);

    auto* label = new QLabel(m_texts.fieldLabel, this);
    label->setObjectName(QStringLiteral("secretPromptFieldLabel"));
    m_fieldLabel = label;
    column->addWidget(label);
    column->addSpacing(4);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("secretPromptField"));
    m_field->setEchoMode(QLineEdit::Password);
    // Password managers and input methods read this as the "password" autofill hint.
    m_field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData
                                 | Qt::ImhNoPredictiveText);
    m_field->setMinimumHeight(compact ? 36 : 46);
    m_key = m_field->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_eye = m_field->addAction(QIcon(), QLineEdit::TrailingPosition);
    connect(m_eye, &QAction::triggered, this, [this] {
        const bool hidden = m_field->echoMode() == QLineEdit::Password;
        m_field->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        showEye();
    });
    connect(m_field, &QLineEdit::returnPressed, this, &SecretPromptDialog::submit);
    column->addWidget(m_field);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("secretPromptError"));
    m_error->setVisible(false);
    column->addWidget(m_error);
    column->addSpacing(18);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addStretch(1);
    m_cancel = new QPushButton(m_texts.cancel, this);
    m_cancel->setObjectName(QStringLiteral("secretPromptCancel"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_cancel->setAutoDefault(false);
    m_cancel->setCursor(Qt::PointingHandCursor);
    connect(m_cancel, &QPushButton::clicked, this, &SecretPromptDialog::reject);
    m_submit = new GradientButton(m_texts.submit, this);
    m_submit->setObjectName(QStringLiteral("secretPromptSubmit"));
    m_submit->setButtonHeight(compact ? 38 : 42);
    m_danger = look == SecretPromptLook::danger;
    m_submit->setOnPressed([this] { submit(); });
    actions->addWidget(m_cancel);
    actions->addWidget(m_submit);
    column->addLayout(actions);
    retheme();
}

// The colours come from the tokens in force where the dialog opens (a point-of-sale page
// has its own), so they are written into the dialog's widgets and written again when the
// theme changes.
void SecretPromptDialog::retheme()
{
    const VkThemeTokens tokens = vk(this);
    m_lock->setPixmap(materialIcon(u"lock", tokens.danger).pixmap(24, 24));
    m_title->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(tokens.ink.name()));
    m_body->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(tokens.ink2.name()));
    m_fieldLabel->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: 600; color: %1;").arg(tokens.ink3.name()));
    m_error->setStyleSheet(
        QStringLiteral("font-size: 12px; color: %1; padding-top: 4px;").arg(tokens.danger.name()));
    m_key->setIcon(materialIcon(u"key", tokens.ink3));
    showEye();
    if (m_danger)
        m_submit->setGradient(dangerGradient(tokens));
}

void SecretPromptDialog::showEye()
{
    const bool hidden = m_field->echoMode() == QLineEdit::Password;
    m_eye->setIcon(materialIcon(hidden ? u"visibility" : u"visibility_off", vk(this).ink3));
}

void SecretPromptDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::StyleChange && m_title)
        retheme();
}

SecretPromptDialog::~SecretPromptDialog() = default;

QString SecretPromptDialog::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

bool SecretPromptDialog::isTextHidden() const { return m_field->echoMode() == QLineEdit::Password; }

void SecretPromptDialog::submit()
{
    if (m_busy)
        return;
    // Exactly as typed: blanks are part of a password.
    const QString secret = m_field->text();
    if (secret.isEmpty()) {
        setError(m_texts.required);
        return;
    }
    runDetached(m_logSource, _submit(secret));
}

QCoro::Task<> SecretPromptDialog::_submit(QString secret)
{
    setBusy(true);
    setError(QString());
    QPointer<SecretPromptDialog> self(this);
    // Copied: the dialog may be gone when the check ends.
    const QString logSource = m_logSource;
    const PasswordVerifier verifier = m_verifier;
    bool accepted = false;
    try {
        if (verifier) {
            auto verifying = verifier(secret);
            accepted = co_await std::move(verifying);
        }
    } catch (const std::exception& e) {
        // A check that could not run is a refusal; the dialog stays open for another try.
        logError(QStringLiteral("ui"), logSource, e);
    } catch (...) {
        logError(QStringLiteral("ui"), logSource, QStringLiteral("unknown error"));
    }
    if (!self)
        co_return;
    if (accepted) {
        m_busy = false;
        accept();
        co_return;
    }
    setBusy(false);
    setError(m_texts.incorrect);
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->selectAll();
}

void SecretPromptDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_cancel->setEnabled(!busy);
    m_submit->setLoading(busy);
}

void SecretPromptDialog::setError(const QString& text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

void SecretPromptDialog::reject()
{
    // Neither Escape nor a window close ends the dialog while a check runs.
    if (m_busy)
        return;
    QDialog::reject();
}

void SecretPromptDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QPointer<SecretPromptDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            self->m_field->setFocus(Qt::OtherFocusReason);
    });
}

void SecretPromptDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const VkThemeTokens tokens = vk(this);
    painter.fillRect(rect(), tokens.surface);
    painter.setPen(QPen(tokens.border, 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

QCoro::Task<int> SecretPromptDialog::run(QDialog* dialog)
{
    // The answer travels through a promise: the dialog may be destroyed with its window
    // before it finishes, and then the caller still gets an answer.
    auto answer = std::make_shared<QPromise<int>>();
    answer->start();
    QFuture<int> future = answer->future();
    auto settled = std::make_shared<bool>(false);
    auto settle = [answer, settled](int result) {
        if (*settled)
            return;
        *settled = true;
        answer->addResult(result);
        answer->finish();
    };
    connect(dialog, &QDialog::finished, dialog, settle);
    connect(dialog, &QObject::destroyed, [settle] { settle(QDialog::Rejected); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    co_return co_await future;
}

} // namespace varnek
