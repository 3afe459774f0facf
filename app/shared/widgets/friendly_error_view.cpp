#include "shared/widgets/friendly_error_view.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/theme/token_roles.h"
#include "core/theme/vk_theme_tokens.h"
#include "platform/app_router.h"
#include "platform/detached_task.h"

namespace varnek {
namespace {

constexpr int kPadding = 24;
constexpr int kGap = 16;
constexpr int kBoxMaxWidth = 560;
constexpr int kIconSize = 18;

QString hex(const QColor& colour) { return colour.name(); }

// Plain text as rich text with a given line height; the text itself is never interpreted
// and its spaces are kept (frames line up by them).
// A paragraph otherwise takes its direction from its first letter, and the location's
// first word is Arabic, hence the explicit direction.
QString withLineHeight(const QString& text, int percent, Qt::LayoutDirection direction)
{
    return QStringLiteral(
               "<p dir=\"%1\" style=\"line-height:%2%; margin:0; white-space:pre-wrap\">%3</p>")
        .arg(direction == Qt::RightToLeft ? QLatin1String("rtl") : QLatin1String("ltr"))
        .arg(percent)
        .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")));
}

// The auto-fix sign: a wand with a sparkle at its tip and two smaller ones beside it.
QIcon wandIcon(const QColor& colour)
{
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(kIconSize, kIconSize) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = colour;
    p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 15), QPointF(11, 7));
    auto sparkle = [&](QPointF centre, qreal r) {
        QPainterPath path;
        path.moveTo(centre.x(), centre.y() - r);
        path.quadTo(centre, QPointF(centre.x() + r, centre.y()));
        path.quadTo(centre, QPointF(centre.x(), centre.y() + r));
        path.quadTo(centre, QPointF(centre.x() - r, centre.y()));
        path.quadTo(centre, QPointF(centre.x(), centre.y() - r));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(path);
    };
    sparkle(QPointF(13.5, 4.5), 3.5);
    sparkle(QPointF(6, 4), 2);
    sparkle(QPointF(15, 11.5), 2);
    return QIcon(pixmap);
}

} // namespace

FriendlyErrorBox::FriendlyErrorBox(FailedViewDetails details, Repair repair, AppRouter* router,
                                   QWidget* parent)
    : QWidget(parent), m_details(std::move(details)), m_repair(std::move(repair)), m_router(router)
{
    setObjectName(QStringLiteral("friendlyErrorBox"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    const VkThemeTokens t = vk(this);
    QPalette page = palette();
    page.setColor(QPalette::Window, t.errorPage);
    setPalette(page);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTokenStyleSheet(scroll, [](const QWidget* w) {
        return QStringLiteral("QScrollArea { background: %1; }").arg(hex(vk(w).errorPage));
    });
    outer->addWidget(scroll);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("friendlyErrorContent"));
    setTokenStyleSheet(content, [](const QWidget* w) {
        return QStringLiteral("#friendlyErrorContent { background: %1; }").arg(hex(vk(w).errorPage));
    });
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);
    column->addStretch(1);

    m_message = new QLabel(content);
    m_message->setObjectName(QStringLiteral("friendlyErrorMessage"));
    m_message->setTextFormat(Qt::RichText);
    m_message->setText(
        withLineHeight(friendly_error::message(m_details.errorText), 150, Qt::RightToLeft));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    QFont messageFont = m_message->font();
    messageFont.setPixelSize(16);
    m_message->setFont(messageFont);
    setTokenStyleSheet(m_message, [](const QWidget* w) {
        return QStringLiteral("color: %1; background: transparent;").arg(hex(vk(w).errorMessage));
    });
    column->addWidget(m_message);
    column->addSpacing(kGap);

    // The location is code: it reads left to right in a fixed-width face.
    auto* box = new QFrame(content);
    box->setObjectName(QStringLiteral("friendlyErrorDetailBox"));
    box->setMaximumWidth(kBoxMaxWidth);
    box->setLayoutDirection(Qt::LeftToRight);
    setTokenStyleSheet(box, [](const QWidget* w) {
        const VkThemeTokens s = vk(w);
        return QStringLiteral("#friendlyErrorDetailBox { background: %1; border: 1px solid %2; "
                              "border-radius: 8px; }")
            .arg(hex(s.errorDetailBox), hex(s.errorDetailBorder));
    });
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    m_detail = new QLabel(box);
    m_detail->setObjectName(QStringLiteral("friendlyErrorDetail"));
    m_detail->setTextFormat(Qt::RichText);
    m_detail->setText(withLineHeight(friendly_error::detailText(m_details), 145, Qt::LeftToRight));
    m_detail->setWordWrap(true);
    m_detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    m_detail->setFont(mono);
    setTokenStyleSheet(m_detail, [](const QWidget* w) {
        return QStringLiteral("color: %1; background: transparent; border: none;")
            .arg(hex(vk(w).errorDetail));
    });
    boxLayout->addWidget(m_detail);
    column->addWidget(box, 0, Qt::AlignHCenter);
    column->addSpacing(kGap);

    m_button = new QPushButton(wandIcon(t.errorAction),
                               currentLocalizations().friendlyErrorRepair(), content);
    m_button->setObjectName(QStringLiteral("friendlyErrorRepair"));
    m_button->setIconSize(QSize(kIconSize, kIconSize));
    m_button->setCursor(Qt::PointingHandCursor);
    setTokenStyleSheet(m_button, [](const QWidget* w) {
        const VkThemeTokens s = vk(w);
        return QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                              "border-radius: 8px; padding: 12px 16px; }"
                              "QPushButton:hover { background: %4; }")
            .arg(hex(s.errorAction), hex(s.errorPage), hex(s.errorActionBorder),
                 hex(s.errorActionHover));
    });
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);

    scroll->setWidget(content);

    connect(m_button, &QPushButton::clicked, this, [this] {
        runDetached(QStringLiteral("friendlyErrorView/repair"),
                    repairAndGoBack(this, m_repair, m_router));
    });
}

QCoro::Task<> FriendlyErrorBox::repairAndGoBack(QPointer<FriendlyErrorBox> self, Repair repair,
                                                QPointer<AppRouter> router)
{
    if (repair) {
        auto repairing = repair();
        co_await std::move(repairing);
    }
    // The view may have been replaced while the repair ran; then there is nothing to leave.
    if (!self)
        co_return;
    if (router && router->canPop())
        router->pop();
    if (self)
        Q_EMIT self->repairFinished();
}

} // namespace varnek
