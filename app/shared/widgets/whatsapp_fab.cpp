#include "shared/widgets/whatsapp_fab.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPointer>

#include "core/l10n/current_language.h"
#include "core/theme/app_theme.h"
#include "core/utils/whatsapp_link.h"
#include "platform/detached_task.h"
#include "platform/url_opener.h"
#include "shared/widgets/vk_paint.h"
#include "shared/widgets/whatsapp_logo.h"

namespace varnek {
namespace {

SupportNumberSource g_source;

} // namespace

WhatsAppFab::WhatsAppFab(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("whatsAppFab"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kDiameter, kDiameter);
    setToolTip(whatsAppTooltip(currentLanguageCode()));
    m_logo = new WhatsAppLogo(30, QColor(Qt::white), this);
    m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_logo->move((kDiameter - m_logo->width()) / 2, (kDiameter - m_logo->height()) / 2);
    if (AppTheme::effectsEnabled()) {
        // Elevation 4 of a floating button: a soft shadow just below it.
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setOffset(0, 3);
        shadow->setBlurRadius(10);
        shadow->setColor(withAlpha(Qt::black, 0.28));
        setGraphicsEffect(shadow);
    }
    connect(this, &QAbstractButton::clicked, this,
            [this] { runDetached(QStringLiteral("ui/whatsAppFab"), openChat()); });
}

void WhatsAppFab::setSupportNumberSource(SupportNumberSource source)
{
    g_source = std::move(source);
}

QString WhatsAppFab::builtInSupportNumber()
{
    // The vendor's support number is a setting of the public settings; none is built in
    // here yet, so without them the link opens WhatsApp's own choice of chat.
    return {};
}

QCoro::Task<> WhatsAppFab::openChat()
{
    const QPointer<WhatsAppFab> self = this;
    const QString message = whatsAppPreparedMessage(currentLanguageCode());
    QString number;
    if (g_source) {
        try {
            number = co_await g_source();
        } catch (...) {
            number = builtInSupportNumber();
        }
    } else {
        number = builtInSupportNumber();
    }
    if (!self)
        co_return;
    // Nothing happens when no program takes the link: there is nothing the user could do.
    UrlOpener::current().open(whatsAppChatLink(number, message));
}

QSize WhatsAppFab::sizeHint() const { return QSize(kDiameter, kDiameter); }

bool WhatsAppFab::event(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        setToolTip(whatsAppTooltip(currentLanguageCode()));
    return QAbstractButton::event(event);
}

void WhatsAppFab::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kBackground));
    painter.drawEllipse(QRectF(rect()));
    if (isDown() || underMouse()) {
        painter.setBrush(withAlpha(Qt::white, isDown() ? 0.16 : 0.08));
        painter.drawEllipse(QRectF(rect()));
    }
}

} // namespace varnek
