#include "shared/widgets/store_unavailable_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/l10n/isolated_text.h"
#include "core/theme/token_roles.h"
#include "core/theme/vk_theme_tokens.h"

namespace varnek {

namespace {

using Problem = StoreOpenFailure::Problem;

constexpr int kPadding = 24;
constexpr int kGap = 12;
constexpr int kTextMaxWidth = 560;

QLabel* wrappedLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

QString StoreUnavailableView::reasonText(const StoreOpenFailure& failure)
{
    const AppLocalizations& l = currentLocalizations();
    switch (failure.problem) {
    case Problem::folderInPlace: return l.storeOpenFolderInPlaceReason();
    case Problem::folderUnusable: return l.storeOpenFolderUnusableReason();
    case Problem::notADatabase: return l.storeOpenNotADatabaseReason();
    case Problem::damaged: return l.storeOpenDamagedReason();
    case Problem::noAccess: return l.storeOpenNoAccessReason();
    case Problem::newerVersion:
        return l.storeOpenNewerVersionReason(failure.storedVersion, failure.knownVersion);
    case Problem::storageFull: return l.storeOpenStorageFullReason();
    case Problem::none:
    case Problem::other: break;
    }
    return l.storeOpenOtherReason();
}

QString StoreUnavailableView::actionText(const StoreOpenFailure& failure)
{
    const AppLocalizations& l = currentLocalizations();
    switch (failure.problem) {
    case Problem::folderInPlace: return l.storeOpenFolderInPlaceAction();
    case Problem::folderUnusable: return l.storeOpenFolderUnusableAction();
    case Problem::notADatabase:
    case Problem::damaged: return l.storeOpenDamagedAction();
    case Problem::noAccess: return l.storeOpenNoAccessAction();
    case Problem::newerVersion: return l.storeOpenNewerVersionAction();
    case Problem::storageFull: return l.storeOpenStorageFullAction();
    case Problem::none:
    case Problem::other: break;
    }
    return l.storeOpenOtherAction();
}

StoreUnavailableView::StoreUnavailableView(StoreOpenFailure failure, std::function<void()> retry,
                                           QWidget* parent)
    : QWidget(parent), m_failure(std::move(failure))
{
    setObjectName(QStringLiteral("storeUnavailableView"));
    setAutoFillBackground(true);
    setTokenStyleSheet(this, [](const QWidget* w) {
        const VkThemeTokens t = vk(w);
        return QStringLiteral("#storeUnavailableView { background: %1; }"
                              "#storeUnavailableTitle, #storeUnavailableReason,"
                              "#storeUnavailableAction { color: %2; }"
                              "#storeUnavailablePath, #storeUnavailableDetail { color: %3; }")
            .arg(t.errorPage.name(), t.errorMessage.name(), t.errorDetail.name());
    });
    const AppLocalizations& l = currentLocalizations();

    // A centred column of at most kTextMaxWidth, so that long sentences wrap inside it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    outer->addLayout(row);
    outer->addStretch(1);
    auto* content = new QWidget(this);
    content->setMaximumWidth(kTextMaxWidth);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addStretch(0);
    row->addWidget(content, 1);
    row->addStretch(0);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);

    auto* title = wrappedLabel(QStringLiteral("storeUnavailableTitle"), l.storeOpenTitle(), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    m_reason = wrappedLabel(QStringLiteral("storeUnavailableReason"), reasonText(m_failure), this);
    QFont body = m_reason->font();
    body.setPixelSize(16);
    m_reason->setFont(body);
    column->addWidget(m_reason);

    m_action = wrappedLabel(QStringLiteral("storeUnavailableAction"), actionText(m_failure), this);
    m_action->setFont(body);
    column->addWidget(m_action);

    // Paths and SQLite's words keep their own direction in any language; the user may copy
    // them.
    auto code = [this](const QString& name, const QString& text) {
        auto* label = wrappedLabel(name, text, this);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    m_path = code(QStringLiteral("storeUnavailablePath"),
                  l.storeOpenFile(isolatedText(m_failure.path)));
    column->addWidget(m_path);
    if (!m_failure.detail.isEmpty())
        column->addWidget(code(QStringLiteral("storeUnavailableDetail"),
                               l.storeOpenDetails(isolatedText(m_failure.detail))));

    column->addSpacing(kGap);
    m_retry = new QPushButton(l.storeOpenRetry(), this);
    m_retry->setObjectName(QStringLiteral("storeUnavailableRetry"));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setMinimumHeight(48);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);

    connect(m_retry, &QPushButton::clicked, this, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
}

} // namespace varnek
