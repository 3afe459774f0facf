#include "features/auth/ui/login_page_frame.h"

#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

#include "core/database/app_database.h"
#include "core/database/queries/settings_queries.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/l10n/isolated_text.h"
#include "core/services/image_compression_service.h"
#include "core/services/window_service.h"
#include "core/theme/sign_in_roles.h"
#include "core/theme/token_roles.h"
#include "core/ui/material_icon.h"
#include "features/auth/ui/login_style.h"
#include "features/auth/ui/nfc_qr_quick_pill.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "shared/widgets/brand_logo.h"
#include "shared/widgets/flag_icon.h"
#include "shared/widgets/varnek_avatar.h"
#include "shared/widgets/vk_paint.h"

namespace varnek::login {

namespace {

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(
        a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    return c;
}

// A soft dot: blur approximated by rings of fading alpha.
void paintBlurredDot(QPainter& p, QPointF centre, double radius, QColor colour, double blur)
{
    QRadialGradient g(centre, radius + blur);
    const double inner = radius / (radius + blur);
    g.setColorAt(0, colour);
    g.setColorAt(std::max(0.0, inner - 0.2), colour);
    g.setColorAt(1, withAlpha(colour, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius + blur, radius + blur);
}

QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& colour,
                  QWidget* parent)
{
    return loginLabel(text, pixelSize, weight, colour, parent);
}

// "Varnek POS" shaded from white to a pale lavender, left to right.
class GradientTitle final : public QWidget
{
public:
    GradientTitle(QString text, int pixelSize, QWidget* parent)
        : QWidget(parent), m_text(std::move(text))
    {
        QFont f = font();
        f.setPixelSize(pixelSize);
        f.setWeight(QFont::Black);
        setFont(f);
        setLayoutDirection(Qt::LeftToRight);
        const QFontMetrics fm(f);
        setFixedSize(fm.horizontalAdvance(m_text) + 4, fm.height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, width(), 0);
        const VkSignInTokens tokens = vk(this).signIn;
        g.setColorAt(0, tokens.onBrandAt(OnBrand::text));
        g.setColorAt(1, tokens.titleFade);
        p.setPen(QPen(QBrush(g), 1));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

const QString kProductName = QStringLiteral("Varnek POS");
const QString kProductLine = QStringLiteral("POINT OF SALE SYSTEM");

QLabel* productLine(int pixelSize, QWidget* parent)
{
    QLabel* label = textLabel(kProductLine, pixelSize, QFont::DemiBold,
                              onBrand(parent, OnBrand::faint), parent);
    QFont f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    label->setFont(f);
    return label;
}

} // namespace

// ---- Texts ----

QString two(int number) { return QString::number(number).rightJustified(2, QLatin1Char('0')); }

QString formatClockTime(const QDateTime& time)
{
    const QTime t = time.time();
    return two(t.hour()) + QLatin1Char(':') + two(t.minute()) + QLatin1Char(':') + two(t.second());
}

QString formatDate(const QDateTime& time, const QString& languageCode)
{
    const QDate d = time.date();
    const int weekday = d.dayOfWeek() - 1; // Monday first
    const int month = d.month() - 1;
    const QString day = QString::number(d.day());
    const QString year = QString::number(d.year());
    if (languageCode == QLatin1String("fr")) {
        static const char* const days[] = {"Lundi",    "Mardi",  "Mercredi", "Jeudi",
                                           "Vendredi", "Samedi", "Dimanche"};
        static const char* const months[] = {"janvier",   "février", "mars",     "avril",
                                             "mai",       "juin",    "juillet",  "août",
                                             "septembre", "octobre", "novembre", "décembre"};
        return QString::fromUtf8(days[weekday]) + QLatin1Char(' ') + day + QLatin1Char(' ')
               + QString::fromUtf8(months[month]) + QLatin1Char(' ') + year;
    }
    if (languageCode == QLatin1String("ar")) {
        static const char* const days[] = {"الإثنين", "الثلاثاء", "الأربعاء", "الخميس",
                                           "الجمعة",  "السبت",    "الأحد"};
        static const char* const months[] = {"يناير", "فبراير", "مارس",  "أبريل",
                                             "مايو",  "يونيو",  "يوليو", "غشت",
                                             "شتنبر", "أكتوبر", "نونبر", "دجنبر"};
        return QString::fromUtf8(days[weekday]) + QLatin1Char(' ') + day + QLatin1Char(' ')
               + QString::fromUtf8(months[month]) + QLatin1Char(' ') + year;
    }
    static const char* const days[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                       "Friday", "Saturday", "Sunday"};
    static const char* const months[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
    return QString::fromUtf8(days[weekday]) + QStringLiteral(", ")
           + QString::fromUtf8(months[month]) + QLatin1Char(' ') + day + QStringLiteral(", ")
           + year;
}

QString themeTooltipFor(ThemeMode mode, const QString& code)
{
    switch (mode) {
    case ThemeMode::light: return localizationsForCode(code).authLoginLightMode();
    case ThemeMode::dark: return localizationsForCode(code).authLoginDarkMode();
    case ThemeMode::system: break;
    }
    return localizationsForCode(code).authLoginSystemMode();
}

ThemeMode nextThemeMode(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system: return ThemeMode::light;
    case ThemeMode::light: return ThemeMode::dark;
    case ThemeMode::dark: break;
    }
    return ThemeMode::system;
}

// ---- Painters ----

void paintLoginGradient(QPainter& painter, const QRectF& area, const VkSignInTokens& tokens)
{
    QLinearGradient g(area.topLeft(), area.bottomRight());
    g.setColorAt(0, tokens.gradientStart);
    g.setColorAt(0.55, tokens.gradientMiddle);
    g.setColorAt(1, tokens.gradientEnd);
    painter.fillRect(area, g);
}

void paintSubtleGrid(QPainter& painter, const QRectF& area, const VkSignInTokens& tokens)
{
    constexpr double step = 46;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(tokens.onBrandAt(OnBrand::grid), 1));
    for (double x = area.left(); x <= area.right(); x += step)
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    for (double y = area.top(); y <= area.bottom(); y += step)
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    painter.restore();
}

void paintEnergyStream(QPainter& painter, double cx, double t, const VkSignInTokens& tokens)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The soft bar: the 10-wide gradient body widened by its blur.
    QLinearGradient bar(0, 165, 0, 92);
    bar.setColorAt(0, withAlpha(tokens.emblemBlue, 0.55));
    bar.setColorAt(0.5, withAlpha(tokens.emblemSky, 0.45));
    bar.setColorAt(1, withAlpha(tokens.emblemViolet, 0.35));
    for (int i = 3; i >= 0; --i) {
        const double spread = 5 + i * 3.0;
        painter.setOpacity(i == 0 ? 0.8 : 0.18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(bar);
        painter.drawRoundedRect(QRectF(cx - spread, 92 - i * 2.0, 2 * spread, 73 + i * 4.0), spread,
                                spread);
    }
    painter.setOpacity(1);
    painter.setPen(QPen(tokens.onBrandAt(OnBrand::faint), 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(cx, 161), QPointF(cx, 96));
    for (int i = 0; i < 5; ++i) {
        const double m = std::fmod(0.2 * i + t, 1.0);
        const double x = cx + 14 * std::sin(2 * M_PI * m + 1.4 * i);
        const double y = 165 - 73 * m;
        const double a = std::clamp(std::sin(M_PI * m), 0.0, 1.0);
        const double r = 2.5 + 2.5 * (1 - m);
        const QColor tint = (i % 2) ? tokens.emblemLilac : tokens.emblemSky;
        paintBlurredDot(painter, QPointF(x, y), 1.6 * r, withAlpha(tint, 0.85 * a), 4);
        painter.setBrush(withAlpha(tokens.onBrand, onBrandLevel(OnBrand::spark) * a));
        painter.drawEllipse(QPointF(x, y), 0.7 * r, 0.7 * r);
    }
    painter.restore();
}

// ---- Background ----

LoginBackground::LoginBackground(QWidget* parent) : QWidget(parent)
{
    // Not marked opaque: the window under it still gets its paint, which the program takes
    // as its sign that the first frame is on screen.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LoginBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const VkSignInTokens tokens = vk(this).signIn;
    paintLoginGradient(p, rect(), tokens);
    paintSubtleGrid(p, rect(), tokens);
}

// ---- Buttons ----

FrameIconButton::FrameIconButton(QWidget* parent) : QToolButton(parent)
{
    setFixedSize(40, 40);
    setIconSize(QSize(20, 20));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSignInRole(this, SignInRole::frameButton);
}

ThemeToggleButton::ThemeToggleButton(ProviderContainer& container, QWidget* parent)
    : FrameIconButton(parent), m_container(container)
{
    setObjectName(QStringLiteral("loginThemeToggle"));
    show(container.read(themeModeProvider));
    m_subscription = container.listen(themeModeProvider,
                                      [this](const ThemeMode& mode) { show(mode); });
    connect(this, &QToolButton::clicked, this, [this] {
        m_container.notifier(themeModeProvider)->setThemeMode(nextThemeMode(m_mode));
    });
}

void ThemeToggleButton::show(ThemeMode mode)
{
    m_mode = mode;
    const QStringView glyph = mode == ThemeMode::light  ? u"light_mode"
                              : mode == ThemeMode::dark ? u"dark_mode"
                                                        : u"brightness_auto";
    setIcon(materialIcon(glyph, onBrand(this, OnBrand::control)));
    setToolTip(themeTooltipFor(mode, currentLanguageCode()));
}

LanguageToggleButton::LanguageToggleButton(ProviderContainer& container, QWidget* parent)
    : FrameIconButton(parent), m_container(container)
{
    setObjectName(QStringLiteral("loginLanguageToggle"));
    setIcon(materialIcon(u"language", onBrand(this, OnBrand::control)));
    setToolTip(currentLocalizations().authLoginChangeLanguage());
    setPopupMode(QToolButton::InstantPopup);
    setMenu(new QMenu(this));
    rebuildMenu();
    m_subscription = container.listen(localeProvider, [this](const QString&) { rebuildMenu(); });
}

namespace {

struct LanguageEntry
{
    const char* code;
    const char* name;
};

// Each language in its own name; its flag is painted beside it.
constexpr LanguageEntry kLanguages[] = {
    {"ar", "العربية"},
    {"fr", "Français"},
    {"en", "English"},
};

QString currentCodeOf(ProviderContainer& container)
{
    return container.read(localeProvider)
        .section(QLatin1Char('_'), 0, 0)
        .section(QLatin1Char('-'), 0, 0)
        .toLower();
}

QString entryText(const LanguageEntry& entry, bool current)
{
    QString text = QString::fromUtf8(entry.name);
    if (current)
        text += QStringLiteral("  ✓");
    return text;
}

} // namespace

QStringList LanguageToggleButton::entryTexts() const
{
    QStringList texts;
    const QString current = currentCodeOf(m_container);
    for (const LanguageEntry& entry : kLanguages)
        texts << entryText(entry, current == QLatin1String(entry.code));
    return texts;
}

void LanguageToggleButton::choose(const QString& code)
{
    m_container.notifier(localeProvider)->setLocale(code);
}

void LanguageToggleButton::rebuildMenu()
{
    QMenu* m = menu();
    m->clear();
    const QString current = currentCodeOf(m_container);
    for (const LanguageEntry& entry : kLanguages) {
        const bool isCurrent = current == QLatin1String(entry.code);
        QAction* action = m->addAction(flagIcon(QString::fromLatin1(entry.code)),
                                       entryText(entry, isCurrent));
        QFont f = action->font();
        f.setBold(isCurrent);
        action->setFont(f);
        const QString code = QString::fromLatin1(entry.code);
        connect(action, &QAction::triggered, this, [this, code] { choose(code); });
    }
}

// ---- Clock ----

LiveClock::LiveClock(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("loginLiveClock"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 8, 16, 12);
    row->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setPixmap(materialIcon(u"schedule", onBrand(this, OnBrand::icon)).pixmap(22, 22));
    row->addWidget(icon);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    m_time = textLabel(QString(), 18, QFont::Black, onBrand(this, OnBrand::text), this);
    QFont mono = m_time->font();
    mono.setFamilies({QStringLiteral("monospace")});
    mono.setStyleHint(QFont::Monospace);
    m_time->setFont(mono);
    m_time->setLayoutDirection(Qt::LeftToRight);
    m_time->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_date = textLabel(QString(), 12, QFont::Medium, onBrand(this, OnBrand::subtitle), this);
    m_date->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    column->addWidget(m_time);
    column->addWidget(m_date);
    row->addLayout(column);
    row->addStretch(1);
    row->addWidget(new ThemeToggleButton(container, this));
    row->addWidget(new LanguageToggleButton(container, this));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &LiveClock::tick);
    tick();
}

QString LiveClock::timeText() const { return m_time->text(); }

QString LiveClock::dateText() const { return m_date->text(); }

void LiveClock::tick()
{
    m_now = Clock::current().now().toLocalTime();
    m_time->setText(formatClockTime(m_now));
    m_date->setText(formatDate(m_now, currentLanguageCode()));
}

void LiveClock::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    tick();
    m_timer->start();
}

void LiveClock::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

// ---- Window controls ----

LoginWindowControls::LoginWindowControls(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_tipDelay(new QTimer(this))
{
    setObjectName(QStringLiteral("loginWindowControls"));
    // The bar keeps its order whatever the text direction.
    setLayoutDirection(Qt::LeftToRight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    const auto make = [this, row](QStringView glyph, SignInRole role) {
        auto* b = new QToolButton(this);
        b->setFixedSize(34, 30);
        b->setIconSize(QSize(16, 16));
        b->setIcon(materialIcon(glyph, onBrand(this, OnBrand::control)));
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        setSignInRole(b, role);
        b->installEventFilter(this);
        row->addWidget(b);
        return b;
    };
    m_minimize = make(u"minimize", SignInRole::windowButton);
    m_fullscreen = make(u"fullscreen", SignInRole::windowButton);
    m_close = make(u"close", SignInRole::closeButton);
    m_minimize->setToolTip(currentLocalizations().authLoginMinimize());
    m_close->setToolTip(currentLocalizations().authLoginCloseApp());
    showFullscreen(container.read(windowFullscreenProvider));
    m_subscription = container.listen(windowFullscreenProvider,
                                      [this](const bool& on) { showFullscreen(on); });

    connect(m_minimize, &QToolButton::clicked, this,
            [] { runDetached(QStringLiteral("login/minimize"), WindowService::minimize()); });
    connect(m_close, &QToolButton::clicked, this,
            [] { runDetached(QStringLiteral("login/close"), WindowService::close()); });
    connect(m_fullscreen, &QToolButton::clicked, this, [this] {
        const bool next = !m_container.read(windowFullscreenProvider);
        m_container.notifier(windowFullscreenProvider)->set(next);
        runDetached(QStringLiteral("login/fullscreen"), WindowService::setFullscreen(next));
    });

    // Tooltips come after 500 ms, sooner than the desktop's own delay.
    m_tipDelay->setSingleShot(true);
    m_tipDelay->setInterval(500);
    connect(m_tipDelay, &QTimer::timeout, this, [this] {
        if (m_tipFor && m_tipFor->underMouse())
            QToolTip::showText(QCursor::pos(), m_tipFor->toolTip(), m_tipFor);
    });
}

void LoginWindowControls::showFullscreen(bool fullscreen)
{
    m_fullscreen->setIcon(materialIcon(fullscreen ? u"fullscreen_exit" : u"fullscreen",
                                       onBrand(this, OnBrand::control)));
    m_fullscreen->setToolTip(fullscreen ? currentLocalizations().authLoginExitFullscreen()
                                        : currentLocalizations().authLoginFullscreen());
}

bool LoginWindowControls::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Enter:
        m_tipFor = button;
        m_tipDelay->start();
        break;
    case QEvent::Leave:
        m_tipDelay->stop();
        QToolTip::hideText();
        break;
    case QEvent::ToolTip: return true; // shown by our own delay
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void LoginWindowControls::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VkSignInTokens tokens = vk(this).signIn;
    p.setPen(QPen(tokens.onBrandAt(OnBrand::divider), 1));
    p.setBrush(tokens.windowPlate);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// ---- Emblem ----

BrandEmblem::BrandEmblem(QWidget* parent) : QWidget(parent), m_avatar(new VarnekAvatar(this))
{
    setFixedSize(220, 270);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_avatar->setAvatarSize(AvatarSize::medium, 74);
    m_avatar->setDiameter(74);
    m_avatar->hide();
    // The app icon stands in for the icon picture the program does not carry.
    auto* icon = new BrandLogo(122, false, this);
    icon->move((width() - icon->width()) / 2, height() - icon->height() - 4);
}

void BrandEmblem::setLogoPath(const QString& path)
{
    m_logoPath = path;
    m_logo = QImage();
    if (!path.isEmpty()) {
        QImageReader reader(path);
        reader.setAllocationLimit(ImageCompressionService::decodeLimitMiB);
        m_logo = reader.read();
    }
    setUser(m_user);
}

void BrandEmblem::setUser(const std::optional<User>& user)
{
    m_user = user;
    if (m_user && m_logo.isNull()) {
        m_avatar->setPreset(m_user->avatarPreset);
        m_avatar->setColor(m_user->avatarColor);
        m_avatar->show();
    } else {
        m_avatar->hide();
    }
    setValue(m_t);
}

QString BrandEmblem::circleContent() const
{
    if (!m_logo.isNull())
        return QStringLiteral("logo");
    return m_user ? QStringLiteral("avatar") : QStringLiteral("storefront");
}

QRectF BrandEmblem::circleRect() const
{
    const double top = 12 + 7.5 * std::sin(2 * M_PI * m_t);
    return QRectF((width() - 84) / 2.0, top, 84, 84);
}

void BrandEmblem::setValue(double t)
{
    m_t = t;
    const QRectF circle = circleRect();
    m_avatar->move(qRound(circle.center().x() - m_avatar->width() / 2.0),
                   qRound(circle.center().y() - m_avatar->height() / 2.0));
    update();
}

void BrandEmblem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cx = width() / 2.0;
    const VkSignInTokens tokens = vk(this).signIn;
    paintEnergyStream(p, cx, m_t, tokens);

    // The app icon's pulsing glow.
    const double pulse = (1 + std::sin(2 * M_PI * m_t)) / 2;
    const QRectF iconBox(cx - 61, height() - 122 - 4, 122, 122);
    paintBlurredDot(p, iconBox.center(), 52, withAlpha(tokens.emblemBlue, 0.25 + 0.25 * pulse),
                    14 + 8 * pulse);

    const QRectF circle = circleRect();
    const QColor ring = mix(tokens.emblemSky, tokens.emblemViolet, pulse);
    paintBlurredDot(p, circle.center(), 42, withAlpha(ring, 0.35 + 0.3 * pulse), 8 + 10 * pulse);
    if (!m_logo.isNull()) {
        QPainterPath clip;
        clip.addEllipse(circle);
        p.save();
        p.setClipPath(clip);
        p.fillPath(clip, tokens.onBrandAt(OnBrand::logoDisc));
        p.drawImage(circle, m_logo);
        p.restore();
    } else if (!m_user) {
        QLinearGradient g(circle.topLeft(), circle.bottomRight());
        g.setColorAt(0, tokens.emblemBlue);
        g.setColorAt(1, tokens.emblemViolet);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(circle);
        paintMaterialIcon(p, circle.adjusted(22, 22, -22, -22), u"storefront",
                          tokens.onBrandAt(OnBrand::text));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(tokens.gradientStart);
        p.drawEllipse(circle);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ring, 3));
    p.drawEllipse(circle);
}

// ---- Brand panel ----

BrandPanel::BrandPanel(ProviderContainer& container, std::optional<User> selectedUser,
                       std::function<void()> onBadge, QWidget* parent)
    : QWidget(parent), m_container(container), m_emblem(new BrandEmblem),
      _energyCtrl(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("loginBrandPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    setSurfaceRole(scroll, SurfaceRole::transparent);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(m_emblem, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    column->addWidget(new GradientTitle(kProductName, 40, content), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    m_namePill = textLabel(QString(), 14, QFont::DemiBold, onBrand(this, OnBrand::text), content);
    m_namePill->setObjectName(QStringLiteral("loginStoreNamePill"));
    setSignInRole(m_namePill, SignInRole::storeName);
    m_namePill->hide();
    column->addWidget(m_namePill, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(productLine(12, content), 0, Qt::AlignHCenter);
    column->addSpacing(18);
    column->addWidget(textLabel(currentLocalizations().authLoginTagline(), 15, QFont::Medium,
                                onBrand(this, OnBrand::body), content));
    column->addSpacing(4);
    column->addWidget(textLabel(currentLocalizations().authLoginMotto(), 13, QFont::Normal,
                                onBrand(this, OnBrand::faint), content));
    column->addSpacing(24);
    column->addWidget(new NfcQrQuickPill(std::move(onBadge), content), 0, Qt::AlignHCenter);
    column->addStretch(1);
    setSeeThroughContent(scroll, content);

    _energyCtrl->setStartValue(0.0);
    _energyCtrl->setEndValue(1.0);
    _energyCtrl->setDuration(3600);
    _energyCtrl->setLoopCount(-1);
    connect(_energyCtrl, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_emblem->setValue(v.toDouble()); });
    m_emblem->setUser(selectedUser);
}

void BrandPanel::setSelectedUser(const std::optional<User>& user) { m_emblem->setUser(user); }

void BrandPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_energyCtrl->state() != QAbstractAnimation::Running)
        _energyCtrl->start();
    if (!m_identityStarted) {
        m_identityStarted = true;
        runDetached(QStringLiteral("login/storeIdentity"), _loadStoreIdentity());
    }
}

QCoro::Task<> BrandPanel::_loadStoreIdentity()
{
    QPointer<BrandPanel> self(this);
    std::optional<QString> name;
    std::optional<QString> logo;
    try {
        const std::shared_ptr<AppDatabase> db = m_container.read(databaseProvider);
        if (db) {
            SettingsQueries queries(*db);
            auto read = queries.getBusinessSettings();
            const BusinessSetting settings = co_await std::move(read);
            const QString trimmedName = settings.name.trimmed();
            if (!trimmedName.isEmpty())
                name = trimmedName;
            const QString path = settings.logoPath.value_or(QString()).trimmed();
            if (!path.isEmpty() && QFileInfo::exists(path))
                logo = path;
        }
    } catch (...) {
        // The panel goes without the shop's name and logo.
        name.reset();
        logo.reset();
    }
    if (!self)
        co_return;
    m_storeName = name;
    m_logoPath = logo;
    m_namePill->setText(isolatedText(name.value_or(QString())));
    m_namePill->setVisible(name.has_value());
    m_emblem->setLogoPath(logo.value_or(QString()));
    m_identityLoaded = true;
}

// ---- Condensed brand ----

BrandCondensed::BrandCondensed(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loginBrandCondensed"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(10);
    row->addWidget(new BrandLogo(56, false, this));
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* title = new GradientTitle(kProductName, 22, this);
    column->addWidget(title, 0, Qt::AlignLeading);
    QLabel* line = productLine(10, this);
    line->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    column->addWidget(line);
    row->addLayout(column);
    row->addStretch(1);
}

} // namespace varnek::login
