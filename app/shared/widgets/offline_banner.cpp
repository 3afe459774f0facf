#include "shared/widgets/offline_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/theme/app_theme.h"
#include "platform/provider_container.h"

namespace varnek {

namespace {

constexpr int kIconSize = 18;
constexpr int kPaddingX = 16;
constexpr int kPaddingY = 10;

// A cloud with a check mark, in the ink on the banner's fill.
QPixmap cloudCheckPixmap(const VkThemeTokens& tokens, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(kIconSize, kIconSize) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath cloud;
    cloud.addEllipse(QRectF(1.5, 7.5, 7, 7));
    cloud.addEllipse(QRectF(5, 3.5, 9, 9));
    cloud.addEllipse(QRectF(10, 7, 7, 7));
    cloud.addRoundedRect(QRectF(4, 9.5, 10, 5), 1, 1);
    p.fillPath(cloud.simplified(), tokens.onColour);
    QPen tick(tokens.backOnline, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    p.drawPolyline(QPolygonF({QPointF(6.5, 10.0), QPointF(8.5, 12.0), QPointF(12.5, 7.5)}));
    return pixmap;
}

} // namespace

QString OfflineBanner::textFor(const QString& languageCode)
{
    return localizationsForCode(languageCode).offlineBannerBackOnline();
}

OfflineBanner::OfflineBanner(ServiceTimerFactory timers, QWidget* parent)
    : QWidget(parent), m_timers(timers ? std::move(timers) : qtServiceTimers())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
    row->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_icon->setPixmap(cloudCheckPixmap(vk(this), devicePixelRatioF()));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_text = new QLabel(this);
    QFont font = m_text->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    m_text->setFont(font);
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::WindowText, vk(this).onColour);
    m_text->setPalette(pal);
    row->addWidget(m_text, 1, Qt::AlignVCenter);

    m_resize = new QVariantAnimation(this);
    m_resize->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_resize, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFixedHeight(value.toInt()); });
    connect(m_resize, &QVariantAnimation::finished, this, [this] {
        if (!m_showing)
            hide();
    });
    setFixedHeight(0);
    hide();
}

OfflineBanner::OfflineBanner(ProviderContainer& container, ServiceTimerFactory timers,
                             QWidget* parent)
    : OfflineBanner(std::move(timers), parent)
{
    m_subscription = std::make_unique<ProviderSubscription>(container.listen(
        netStatusProvider,
        [this](const AsyncValue<NetStatus>& value) {
            observe(value.status == AsyncValue<NetStatus>::Status::Data ? value.value
                                                                        : std::nullopt);
        },
        true));
}

OfflineBanner::~OfflineBanner() = default;

void OfflineBanner::observe(std::optional<NetStatus> status)
{
    const NetStatus current = status.value_or(NetStatus::online);
    if (m_last && *m_last != NetStatus::online && current == NetStatus::online) {
        // After the current frame, and only while the banner is still there.
        QTimer::singleShot(0, this, [this] {
            setShowing(true);
            std::erase_if(m_hides, [](const auto& t) { return !t->isActive(); });
            auto hideLater = m_timers();
            QPointer<OfflineBanner> self = this;
            hideLater->start(kShowFor, TimerRepeat::Once, [self] {
                if (self)
                    self->setShowing(false);
            });
            m_hides.push_back(std::move(hideLater));
        });
    }
    m_last = current;
}

QString OfflineBanner::text() const { return m_text->text(); }

void OfflineBanner::setShowing(bool showing)
{
    if (showing)
        m_text->setText(textFor(currentLanguageCode()));
    if (showing == m_showing)
        return;
    m_showing = showing;
    if (showing)
        show();
    animateTo(showing ? QWidget::sizeHint().height() : 0);
}

void OfflineBanner::animateTo(int height)
{
    m_resize->stop();
    const auto duration = AppTheme::animDuration(kResize);
    if (duration.count() <= 0) {
        setFixedHeight(height);
        if (!m_showing)
            hide();
        return;
    }
    m_resize->setStartValue(this->height());
    m_resize->setEndValue(height);
    m_resize->setDuration(int(duration.count()));
    m_resize->start();
}

QSize OfflineBanner::sizeHint() const
{
    return {QWidget::sizeHint().width(), m_showing ? QWidget::sizeHint().height() : 0};
}

QSize OfflineBanner::minimumSizeHint() const { return {0, 0}; }

void OfflineBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), vk(this).backOnline);
}

} // namespace varnek
