#include "shared/widgets/financial_unlock_dialog.h"

#include <QFuture>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <memory>

#include "core/auth/financial_unlock.h"
#include "core/database/app_database.h"
#include "core/diagnostics/error_log.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/providers/app_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/vk_theme_tokens.h"
#include "core/ui/material_icon.h"
#include "core/ui/toast.h"
#include "platform/detached_task.h"
#include "platform/provider_container.h"
#include "shared/widgets/gradient_button.h"

namespace varnek {

namespace {

QString colourName(const QColor& colour) { return colour.name(QColor::HexArgb); }

} // namespace

FinancialUnlockDialog::FinancialUnlockDialog(Verifier verify, std::function<void()> onUnlocked,
                                             QWidget* parent)
    : QDialog(parent), m_verify(std::move(verify)), m_onUnlocked(std::move(onUnlocked))
{
    const QString code = currentLanguageCode();
    // The dialog speaks Arabic for any language but French and English.
    const AppLocalizations& l10n = lookupAppLocalizations(
        code == QLatin1String("fr") || code == QLatin1String("en") ? code : QStringLiteral("ar"));
    setObjectName(QStringLiteral("financialUnlockDialog"));
    setModal(true);
    setLayoutDirection(code == QLatin1String("fr") || code == QLatin1String("en")
                           ? Qt::LeftToRight
                           : Qt::RightToLeft);
    setWindowTitle(l10n.authFinancialUnlockTitle());
    setMinimumWidth(380);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    m_lock = new QLabel(this);
    titleRow->addWidget(m_lock);
    auto* title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("financialUnlockTitle"));
    title->setFont(AppTheme::textFont(TextRole::titleLarge, code));
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto* explanation = new QLabel(l10n.authFinancialUnlockExplanation(), this);
    explanation->setObjectName(QStringLiteral("financialUnlockExplanation"));
    explanation->setWordWrap(true);
    QFont small = explanation->font();
    small.setPixelSize(13);
    explanation->setFont(small);
    m_explanation = explanation;
    layout->addWidget(explanation);

    auto* fieldLabel = new QLabel(l10n.authFinancialUnlockFieldLabel(), this);
    fieldLabel->setObjectName(QStringLiteral("financialUnlockFieldLabel"));
    layout->addWidget(fieldLabel);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("financialUnlockField"));
    m_field->setEchoMode(QLineEdit::Password);
    // The hidden characters show as "•" (U+2022) whatever the style's own choice.
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { lineedit-password-character: 8226; padding: 8px; }"));
    connect(m_field, &QLineEdit::returnPressed, this, &FinancialUnlockDialog::submit);
    layout->addWidget(m_field);
    m_error = new QLabel(l10n.authFinancialUnlockWrongCode(), this);
    m_error->setObjectName(QStringLiteral("financialUnlockError"));
    layout->addWidget(m_error);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = new QPushButton(l10n.authFinancialUnlockCancel(), this);
    m_cancel->setObjectName(QStringLiteral("financialUnlockCancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(m_cancel);
    m_reveal = new GradientButton(l10n.authFinancialUnlockReveal(), this);
    m_reveal->setObjectName(QStringLiteral("financialUnlockReveal"));
    m_reveal->setButtonHeight(44);
    actions->addWidget(m_reveal);
    layout->addLayout(actions);

    retheme();

    applyState();
    m_field->setFocus(Qt::OtherFocusReason);
}

// The colours come from the tokens in force where the dialog opens, written into its
// widgets and written again when the theme changes.
void FinancialUnlockDialog::retheme()
{
    const VkThemeTokens tokens = vk(this);
    m_lock->setPixmap(tintedIconPixmap(materialIcon(u"lock", tokens.brand), 22, tokens.brand,
                                       devicePixelRatioF()));
    m_explanation->setStyleSheet(QStringLiteral("color: %1;").arg(colourName(tokens.ink2)));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(colourName(tokens.danger)));
    // A text button, as the dialog's secondary action.
    m_cancel->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                       " padding: 8px 14px; font-weight: 600; }"
                       " QPushButton:disabled { color: %2; }")
            .arg(colourName(tokens.brand), colourName(tokens.muted)));
    // The button draws its mark in its own ink: the icon is only a shape.
    m_reveal->setIcon(materialIcon(u"lock_open", tokens.brand));
}

void FinancialUnlockDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::StyleChange && m_cancel)
        retheme();
}

void FinancialUnlockDialog::applyState()
{
    m_field->setEnabled(!m_busy);
    m_cancel->setEnabled(!m_busy);
    m_error->setVisible(m_wrong);
    // Loading shows the spinner and ignores presses.
    m_reveal->setLoading(m_busy);
    m_reveal->setOnPressed([this] { submit(); });
    if (m_busy)
        m_reveal->setOnPressed(nullptr);
}

void FinancialUnlockDialog::submit()
{
    if (m_busy)
        return;
    runDetached(QStringLiteral("financial_unlock_dialog#_submit"), _submit());
}

QCoro::Task<> FinancialUnlockDialog::_submit()
{
    if (m_busy)
        co_return;
    m_busy = true;
    m_wrong = false;
    applyState();
    QPointer<FinancialUnlockDialog> self(this);
    // Copies: the dialog may be dismissed while the check runs.
    const Verifier verify = m_verify;
    const std::function<void()> onUnlocked = m_onUnlocked;
    bool accepted = false;
    try {
        auto check = verify(m_field->text());
        accepted = co_await std::move(check);
    } catch (const std::exception& e) {
        // An unreadable store ends the attempt: the dialog stays disabled and can only be
        // dismissed. The failure is filed rather than lost.
        logError(QStringLiteral("ui"), QStringLiteral("financial_unlock_dialog#_submit"), e);
        co_return;
    }
    if (accepted) {
        if (onUnlocked)
            onUnlocked();
        if (self)
            self->accept();
        co_return;
    }
    if (!self)
        co_return;
    m_busy = false;
    m_wrong = true;
    applyState();
    m_field->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<bool> showFinancialUnlockDialog(QWidget* context, ProviderContainer& container)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window)
        co_return false;
    // Opening a dialog is a change of route: the toast on screen goes.
    Toast::dismiss();
    ProviderContainer* state = &container;
    FinancialUnlockDialog::Verifier verify = [state](QString code) {
        return verifyAdminCode(state->read(databaseProvider), std::move(code));
    };
    auto onUnlocked = [state] { state->notifier(financialsUnlockedProvider)->unlock(); };
    auto* dialog = new FinancialUnlockDialog(std::move(verify), std::move(onUnlocked), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The answer travels through a promise: the dialog may be gone (its window closed)
    // before it is read, and then the answer is false.
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    QFuture<bool> future = answer->future();
    auto settle = [answer](bool unlocked) {
        if (answer->future().isFinished())
            return;
        answer->addResult(unlocked);
        answer->finish();
    };
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [settle](int result) { settle(result == QDialog::Accepted); });
    QObject::connect(dialog, &QObject::destroyed, [settle] { settle(false); });
    dialog->open();
    const bool unlocked = co_await future;
    co_return unlocked;
}

} // namespace varnek
