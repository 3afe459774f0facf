#include "core/ui/toast.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>

#include "core/theme/app_theme.h"
#include "core/theme/token_roles.h"
#include "core/theme/vk_theme_tokens.h"
#include "core/ui/material_icon.h"
#include "shared/widgets/vk_paint.h"

namespace varnek {
namespace {

constexpr int kIconSize = 20;
constexpr int kIconGap = 10;
constexpr int kPadLeft = 14;
constexpr int kPadTop = 12;
constexpr int kPadRight = 8;
constexpr int kPadBottom = 12;
constexpr int kMaxBox = 520;
constexpr int kSideSpace = 16;
constexpr int kBottomGap = 24;
constexpr double kRadius = 12;
// Room around the card for its shadow.
constexpr int kShadowRoom = 20;
constexpr auto kEntrance = std::chrono::milliseconds(180);
const char* const kInsetProperty = "vkToastBottomInset";

class QtToastTimer final : public ToastTimer
{
public:
    QtToastTimer() : m_timer(new QTimer) { m_timer->setSingleShot(true); }
    // The timer may be dropped from inside its own timeout (the toast it shows goes away),
    // so it is stopped now and deleted once that signal has returned.
    ~QtToastTimer() override
    {
        m_timer->stop();
        m_timer->disconnect();
        m_timer->deleteLater();
    }
    void start(std::chrono::milliseconds duration, std::function<void()> fire) override
    {
        QObject::connect(m_timer, &QTimer::timeout, std::move(fire));
        m_timer->start(duration);
    }

private:
    QTimer* m_timer;
};

// The card's shadow: a sibling under the card that lets every tap through, so the screen
// around the card stays usable up to the card's very edge.
class ToastShadow final : public QWidget
{
public:
    explicit ToastShadow(QWidget* window) : QWidget(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    void follow(const QRect& card)
    {
        setGeometry(card.adjusted(-kShadowRoom, -kShadowRoom, kShadowRoom, kShadowRoom));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QPainterPath card;
        card.addRoundedRect(
            QRectF(rect().adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom)), kRadius,
            kRadius);
        QColor shade = vk(this).shade;
        shade.setAlpha(46);
        paintSoftShadow(painter, card, shade, QPointF(0, 4), 12);
    }
};

class ToastView final : public QWidget
{
public:
    ToastView(QWidget* window, const QIcon& icon, const QColor& colour, const QString& message,
              const QString& actionLabel, std::function<void()> onAction)
        : QWidget(window), m_window(window), m_shadow(new ToastShadow(window))
    {
        setObjectName(QStringLiteral("vkToast"));
        setAttribute(Qt::WA_TranslucentBackground);
        m_icon = new QLabel(this);
        m_icon->setPixmap(tintedIconPixmap(icon, kIconSize, colour, window->devicePixelRatioF()));
        m_icon->setFixedSize(kIconSize, kIconSize);
        m_message = new QLabel(message, this);
        m_message->setObjectName(QStringLiteral("vkToastMessage"));
        m_message->setWordWrap(true);
        m_message->setTextFormat(Qt::PlainText);
        m_message->setFont(vkFont(font(), 13.5, 600));
        QPalette palette = m_message->palette();
        palette.setColor(QPalette::WindowText, vk(window).ink);
        m_message->setPalette(palette);
        if (!actionLabel.isEmpty() && onAction) {
            m_action = new QPushButton(actionLabel, this);
            m_action->setObjectName(QStringLiteral("vkToastAction"));
            m_action->setCursor(Qt::PointingHandCursor);
            m_action->setFont(vkFont(font(), 13, 700));
            setTokenStyleSheet(m_action, [](const QWidget* w) {
                QColor action = vk(w).textAction;
                QString sheet =
                    QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                   " border-radius: 8px; padding: 0 12px; min-height: 36px; }")
                        .arg(action.name());
                action.setAlpha(20);
                sheet +=
                    QStringLiteral("QPushButton:hover { background: %1; }").arg(cssRgba(action));
                action.setAlpha(40);
                sheet +=
                    QStringLiteral("QPushButton:pressed { background: %1; }").arg(cssRgba(action));
                return sheet;
            });
            QObject::connect(m_action, &QPushButton::clicked, this, std::move(onAction));
        }
        window->installEventFilter(this);
        place();
        startEntrance();
    }

    ~ToastView() override { delete m_shadow; }

    void showOnTop()
    {
        m_shadow->show();
        m_shadow->raise();
        show();
        raise();
    }

    void place()
    {
        const QRect area = m_window->rect();
        const int inset = m_window->property(kInsetProperty).toInt();
        const int box = std::min(area.width(), kMaxBox) - 2 * kSideSpace;
        const int maxCard = std::max(box, kPadLeft + kPadRight + kIconSize + kIconGap + 40);
        const int trailing = m_action ? 8 + m_action->sizeHint().width() : 6;
        const int fixedPart = kPadLeft + kIconSize + kIconGap + trailing + kPadRight;
        const int naturalText = m_message->fontMetrics().horizontalAdvance(m_message->text()) + 2;
        m_cardWidth = std::min(maxCard, fixedPart + naturalText);
        const int textWidth = m_cardWidth - fixedPart;
        const int textHeight = m_message->heightForWidth(textWidth);
        const int buttonHeight = m_action ? std::max(36, m_action->sizeHint().height()) : 0;
        const int rowHeight = std::max({kIconSize, textHeight, buttonHeight});
        m_cardHeight = kPadTop + rowHeight + kPadBottom;

        const bool rtl = m_window->layoutDirection() == Qt::RightToLeft;
        const auto mirrored = [&](int x, int w) { return rtl ? m_cardWidth - x - w : x; };
        const int top = kPadTop;
        int x = kPadLeft;
        m_icon->setGeometry(mirrored(x, kIconSize), top + (rowHeight - kIconSize) / 2, kIconSize,
                            kIconSize);
        x += kIconSize + kIconGap;
        m_message->setGeometry(mirrored(x, textWidth), top + (rowHeight - textHeight) / 2,
                               textWidth, textHeight);
        m_message->setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        x += textWidth;
        if (m_action) {
            x += 8;
            const int w = m_action->sizeHint().width();
            m_action->setGeometry(mirrored(x, w), top + (rowHeight - buttonHeight) / 2, w,
                                  buttonHeight);
        }

        const int cardBottom = area.height() - inset - kBottomGap;
        m_restY = cardBottom - m_cardHeight;
        setGeometry((area.width() - m_cardWidth) / 2, m_restY + slideOffset(), m_cardWidth,
                    m_cardHeight);
        if (m_shadow)
            m_shadow->follow(geometry());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window
            && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
            place();
        return QWidget::eventFilter(watched, event);
    }

    void hideEvent(QHideEvent*) override
    {
        if (m_shadow)
            m_shadow->hide();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VkThemeTokens tokens = vk(m_window);
        painter.setPen(QPen(tokens.border, 1));
        painter.setBrush(tokens.surface);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    }

private:
    void moveTo(int y)
    {
        move(x(), y);
        if (m_shadow)
            m_shadow->follow(geometry());
    }

    int slideOffset() const { return static_cast<int>(0.4 * m_cardHeight * (1.0 - m_slide)); }

    void startEntrance()
    {
        const auto duration = AppTheme::animDuration(kEntrance);
        if (duration.count() == 0)
            return;
        m_slide = 0;
        moveTo(m_restY + slideOffset());
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0);
        setGraphicsEffect(fade);
        auto* shadowFade = new QGraphicsOpacityEffect(m_shadow);
        shadowFade->setOpacity(0);
        m_shadow->setGraphicsEffect(shadowFade);
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(static_cast<int>(duration.count()));
        QObject::connect(
            animation, &QVariantAnimation::valueChanged, this,
            [this, fade, shadowFade](const QVariant& value) {
                const double t = value.toDouble();
                const double opacity = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t);
                fade->setOpacity(opacity);
                if (m_shadow)
                    shadowFade->setOpacity(opacity);
                m_slide = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
                moveTo(m_restY + slideOffset());
            });
        QObject::connect(animation, &QVariantAnimation::finished, this, [this] {
            m_slide = 1;
            moveTo(m_restY);
            // The fade is done; later paints go straight to the window.
            setGraphicsEffect(nullptr);
            if (m_shadow)
                m_shadow->setGraphicsEffect(nullptr);
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

    QWidget* m_window;
    // A sibling, so the window may have deleted it already while closing.
    QPointer<ToastShadow> m_shadow;
    QLabel* m_icon = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_action = nullptr;
    int m_cardWidth = 0;
    int m_cardHeight = 0;
    int m_restY = 0;
    double m_slide = 1;
};

// The toast on screen and its display timer: plain process-wide values, UI thread only.
QPointer<ToastView> g_current;
std::unique_ptr<ToastTimer> g_timer;
ToastTimerFactory g_timerFactory;

std::unique_ptr<ToastTimer> makeTimer()
{
    if (g_timerFactory)
        return g_timerFactory();
    return std::make_unique<QtToastTimer>();
}

} // namespace

void Toast::success(QWidget* context, const QString& message)
{
    _show(context, materialIcon(u"check_circle", Qt::black), QColor::fromRgba(kSuccessColor),
          message, {}, kShortDuration, {});
}

void Toast::info(QWidget* context, const QString& message)
{
    _show(context, materialIcon(u"info", Qt::black), QColor::fromRgba(kInfoColor), message, {},
          kShortDuration, {});
}

void Toast::warning(QWidget* context, const QString& message)
{
    _show(context, materialIcon(u"warning", Qt::black), QColor::fromRgba(kWarningColor), message,
          {}, kLongDuration, {});
}

void Toast::error(QWidget* context, const QString& message)
{
    _show(context, materialIcon(u"error", Qt::black), QColor::fromRgba(kErrorColor), message, {},
          kLongDuration, {});
}

void Toast::withAction(QWidget* context, const QString& actionLabel, const QIcon& icon,
                       const QColor& accentColor, const QString& message,
                       std::function<void()> onAction, std::chrono::milliseconds duration)
{
    _show(context, icon, accentColor, message, actionLabel, duration, std::move(onAction));
}

void Toast::dismiss() { _dismiss(); }

QWidget* Toast::current() { return g_current.data(); }

void Toast::setTimerFactory(ToastTimerFactory factory) { g_timerFactory = std::move(factory); }

void Toast::setBottomInset(QWidget* window, int pixels)
{
    if (!window)
        return;
    window->setProperty(kInsetProperty, pixels);
    if (g_current && g_current->parentWidget() == window)
        g_current->place();
}

void Toast::_show(QWidget* context, const QIcon& icon, const QColor& colour, const QString& message,
                  const QString& actionLabel, std::chrono::milliseconds duration,
                  std::function<void()> onAction)
{
    _dismiss();
    QWidget* window = context ? context->window() : nullptr;
    if (!window)
        return;
    std::function<void()> action;
    if (onAction) {
        action = [onAction = std::move(onAction)] {
            onAction();
            _dismiss();
        };
    }
    auto* view = new ToastView(window, icon, colour, message, actionLabel, std::move(action));
    g_current = view;
    view->showOnTop();
    g_timer = makeTimer();
    const QPointer<ToastView> shown = view;
    g_timer->start(duration, [shown] {
        // A toast already replaced is left alone: only the one this timer was started for goes.
        if (shown && shown == g_current)
            _dismiss();
    });
}

void Toast::_dismiss()
{
    g_timer.reset();
    ToastView* view = g_current.data();
    g_current = nullptr;
    if (view) {
        view->hide();
        view->deleteLater();
    }
}

} // namespace varnek
