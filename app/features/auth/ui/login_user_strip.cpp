#include "features/auth/ui/login_user_strip.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "core/ui/material_icon.h"
#include "features/auth/ui/login_style.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "shared/widgets/varnek_avatar.h"

namespace varnek::login {

namespace {

QColor white(double alpha) { return loginWhite(alpha); }

// A white arc turning while the list loads.
class WhiteSpinner final : public QWidget
{
public:
    explicit WhiteSpinner(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(32, 32);
        auto* turn = new QVariantAnimation(this);
        turn->setStartValue(0.0);
        turn->setEndValue(360.0);
        turn->setDuration(900);
        turn->setLoopCount(-1);
        connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_angle = v.toDouble();
            update();
        });
        turn->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(4, 4, 24, 24), int(-m_angle * 16), 270 * 16);
    }

private:
    double m_angle = 0;
};

// Lays its children out in centred lines, wrapping when a line is full.
class ChipWrap final : public QWidget
{
public:
    explicit ChipWrap(QWidget* parent) : QWidget(parent) {}
    static constexpr int kGap = 8;

    void place()
    {
        const QList<QWidget*> chips = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QList<QList<QWidget*>> lines(1);
        int lineWidth = 0;
        for (QWidget* chip : chips) {
            const int w = chip->sizeHint().width();
            if (!lines.last().isEmpty() && lineWidth + kGap + w > width()) {
                lines.append(QList<QWidget*>());
                lineWidth = 0;
            }
            lineWidth += (lines.last().isEmpty() ? 0 : kGap) + w;
            lines.last().append(chip);
        }
        int y = 0;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (const QList<QWidget*>& line : lines) {
            int total = 0;
            int height = 0;
            for (QWidget* chip : line) {
                total += chip->sizeHint().width() + (total ? kGap : 0);
                height = std::max(height, chip->sizeHint().height());
            }
            int x = (width() - total) / 2;
            QList<QWidget*> ordered = line;
            if (rtl)
                std::reverse(ordered.begin(), ordered.end());
            for (QWidget* chip : ordered) {
                chip->setGeometry(x, y, chip->sizeHint().width(), chip->sizeHint().height());
                x += chip->sizeHint().width() + kGap;
            }
            y += height + kGap;
        }
        setFixedHeight(std::max(0, y - kGap));
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
};

} // namespace

QString sectionOf(const QString& role)
{
    if (role == QLatin1String("admin") || role == QLatin1String("manager"))
        return QStringLiteral("admin");
    if (role == QLatin1String("kitchen_chef") || role == QLatin1String("kitchen_staff")
        || role == QLatin1String("kitchen"))
        return QStringLiteral("kitchen");
    if (role == QLatin1String("waiter") || role == QLatin1String("waiter_supervisor"))
        return QStringLiteral("waiter");
    return QStringLiteral("other");
}

QString sectionLabel(const QString& key, const QString& code)
{
    if (key == QLatin1String("admin"))
        return localizationsForCode(code).authLoginStripAdmin();
    if (key == QLatin1String("kitchen"))
        return localizationsForCode(code).authLoginStripKitchen();
    if (key == QLatin1String("waiter"))
        return localizationsForCode(code).authLoginStripWaiter();
    return localizationsForCode(code).authLoginStripAll();
}

std::optional<QString> formatLastLogin(std::optional<qint64> lastLoginAt, qint64 now,
                                       const QString& code)
{
    if (!lastLoginAt)
        return std::nullopt;
    const qint64 elapsed = now - *lastLoginAt;
    const qint64 minutes = elapsed / 60;
    const qint64 hours = elapsed / 3600;
    const qint64 days = elapsed / 86400;
    if (elapsed < 60)
        return localizationsForCode(code).authLoginStripJustNow();
    if (minutes < 60)
        return localizationsForCode(code).authLoginStripMinutesAgo(minutes);
    if (hours < 24)
        return localizationsForCode(code).authLoginStripHoursAgo(hours);
    if (days == 1)
        return localizationsForCode(code).authLoginStripYesterday();
    if (days < 7)
        return localizationsForCode(code).authLoginStripDaysAgo(days);
    const QDate date = QDateTime::fromSecsSinceEpoch(*lastLoginAt).date();
    return QString::number(date.day()).rightJustified(2, QLatin1Char('0')) + QLatin1Char('/')
           + QString::number(date.month()).rightJustified(2, QLatin1Char('0'));
}

bool isStorageFullError(const QString& error)
{
    const QString text = error.toLower();
    return text.contains(QLatin1String("4874")) || text.contains(QLatin1String("disk i/o error"))
           || text.contains(QLatin1String("no space")) || text.contains(QLatin1String("full"));
}

StripSizes stripSizes(bool compact)
{
    return compact ? StripSizes{110, 96, 12, 84} : StripSizes{180, 136, 16, 112};
}

// ---- Chip ----

SectionChip::SectionChip(const QString& label, bool chosen, QWidget* parent)
    : QAbstractButton(parent), m_chosen(chosen)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(chosen ? QFont::Bold : QFont::Medium);
    setFont(f);
}

QSize SectionChip::sizeHint() const
{
    return QSize(QFontMetrics(font()).horizontalAdvance(text()) + 28, 32);
}

void SectionChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(white(m_chosen ? 0.45 : 0.14), 1));
    p.setBrush(white(m_chosen ? 0.16 : 0.05));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(white(m_chosen ? 1.0 : 0.75));
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- Item ----

AvatarItem::AvatarItem(const User& user, bool selected, bool compact, QWidget* parent)
    : QAbstractButton(parent), m_user(user), m_selected(selected), m_compact(compact),
      m_avatar(new VarnekAvatar(this)), m_scale(new QVariantAnimation(this))
{
    const StripSizes sizes = stripSizes(compact);
    setFixedSize(sizes.itemWidth, sizes.height);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(nameText());
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_avatar->setPreset(user.avatarPreset);
    m_avatar->setColor(user.avatarColor);
    m_avatar->setSelected(selected ? AvatarSelected::yes : AvatarSelected::no);
    // The selected entry grows to 1.05 over 200 ms; drawn as a larger avatar.
    m_scale->setDuration(200);
    m_scale->setEasingCurve(QEasingCurve::OutCubic);
    m_scale->setStartValue(1.0);
    m_scale->setEndValue(selected ? 1.05 : 1.0);
    const auto applyScale = [this, sizes](const QVariant& v) {
        const double d = sizes.avatar * v.toDouble();
        m_avatar->setDiameter(d);
        m_avatar->move((width() - m_avatar->width()) / 2, 4);
        update();
    };
    connect(m_scale, &QVariantAnimation::valueChanged, this, applyScale);
    applyScale(1.0);
    if (selected)
        m_scale->start();
}

QString AvatarItem::nameText() const
{
    const QString display = m_user.displayName.value_or(QString());
    return display.isEmpty() ? m_user.username : display;
}

std::optional<QString> AvatarItem::lastLoginText() const
{
    if (m_compact)
        return std::nullopt;
    return formatLastLogin(m_user.lastLoginAt, Clock::current().nowSeconds(),
                           currentLanguageCode());
}

void AvatarItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const StripSizes sizes = stripSizes(m_compact);
    double y = 4 + sizes.avatar * 1.05 + (m_compact ? 6 : 12);
    QFont nameFont = font();
    nameFont.setPixelSize(m_compact ? 12 : 15);
    nameFont.setWeight(m_selected ? QFont::Bold : QFont::Medium);
    p.setFont(nameFont);
    p.setPen(white(m_selected ? 1.0 : 0.7));
    const QFontMetrics fm(nameFont);
    p.drawText(QRectF(0, y, width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop,
               fm.elidedText(nameText(), Qt::ElideRight, width() - 4));
    y += fm.height() + 2;
    if (const auto last = lastLoginText()) {
        QFont small = font();
        small.setPixelSize(11);
        p.setFont(small);
        p.setPen(white(m_selected ? 0.65 : 0.4));
        p.drawText(QRectF(0, y, width(), QFontMetrics(small).height()),
                   Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(small).elidedText(*last, Qt::ElideRight, width() - 4));
    }
}

// ---- Strip ----

AvatarStrip::AvatarStrip(ProviderContainer& container, std::optional<qint64> selectedId,
                         std::function<void(const User&)> onSelect, bool compact, QWidget* parent)
    : QWidget(parent), m_container(container), m_selectedId(selectedId),
      m_onSelect(std::move(onSelect)), m_compact(compact), m_chips(new ChipWrap(this)),
      m_row(new QScrollArea(this)), m_rowContent(nullptr), m_status(nullptr)
{
    setObjectName(QStringLiteral("loginAvatarStrip"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_chips);
    column->addSpacing(14);
    m_row->setFrameShape(QFrame::NoFrame);
    m_row->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_row->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; } QScrollBar:horizontal { height: 0; }"));
    m_row->viewport()->setAutoFillBackground(false);
    column->addWidget(m_row);

    m_users = container.read(activeUsersProvider);
    m_subscription = container.listen(activeUsersProvider,
                                      [this](const AsyncValue<std::vector<User>>& users) {
                                          m_users = users;
                                          rebuild();
                                      });
    rebuild();
}

void AvatarStrip::setSelectedId(std::optional<qint64> id)
{
    if (id == m_selectedId)
        return;
    m_selectedId = id;
    rebuild();
}

void AvatarStrip::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    rebuild();
}

void AvatarStrip::chooseSection(const QString& key)
{
    m_section = key;
    rebuild();
}

QList<AvatarItem*> AvatarStrip::items() const
{
    return m_rowContent ? m_rowContent->findChildren<AvatarItem*>() : QList<AvatarItem*>{};
}

QString AvatarStrip::errorMessage() const
{
    if (m_viewKind != QLatin1String("error"))
        return {};
    if (isStorageFullError(m_error))
        return currentLocalizations().authLoginStripStorageFull();
    return currentLocalizations().authLoginStripRepairing();
}

void AvatarStrip::retry() { runDetached(QStringLiteral("login/usersRetry"), repairAndReload()); }

QCoro::Task<> AvatarStrip::repairAndReload()
{
    QPointer<AvatarStrip> self(this);
    ++m_repairs;
    try {
        if (const std::shared_ptr<AppDatabase> db = m_container.read(databaseProvider)) {
            UserQueries queries(*db);
            auto heal = queries.healUsersTable();
            co_await std::move(heal);
        }
    } catch (...) {
        // The reload below shows whether the repair helped.
    }
    if (!self)
        co_return;
    try {
        m_container.invalidate(activeUsersProvider);
    } catch (...) {
        // A reload that fails shows the error view again.
    }
}

void AvatarStrip::rebuild()
{
    const StripSizes sizes = stripSizes(m_compact);
    // Drop the previous view.
    for (QWidget* chip : m_chips->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        chip->deleteLater();
    for (QWidget* chip : m_chips->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        chip->setParent(nullptr);
    QWidget* old = m_row->takeWidget();
    if (old)
        old->deleteLater();
    m_rowContent = nullptr;
    m_offered.clear();
    m_chipsShown = false;
    m_row->setFixedHeight(sizes.height);

    auto* box = new QWidget;
    box->setAutoFillBackground(false);
    auto* centre = new QVBoxLayout(box);
    centre->setContentsMargins(0, 0, 0, 0);

    if (m_users.hasError()) {
        m_viewKind = QStringLiteral("error");
        m_error = m_users.error;
        auto* message = new QLabel(errorMessage(), box);
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        QPalette pal = message->palette();
        pal.setColor(QPalette::WindowText, white(0.8));
        message->setPalette(pal);
        auto* retryButton = new QPushButton(materialIcon(u"refresh", Qt::white),
                                            currentLocalizations().authLoginStripRetry(), box);
        retryButton->setObjectName(QStringLiteral("loginUsersRetry"));
        retryButton->setStyleSheet(
            QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,24); "
                           "border: 1px solid rgba(255,255,255,50); border-radius: 10px; "
                           "padding: 6px 16px; }"));
        connect(retryButton, &QPushButton::clicked, this, [this] { retry(); });
        centre->addStretch(1);
        centre->addWidget(message);
        centre->addWidget(retryButton, 0, Qt::AlignHCenter);
        centre->addStretch(1);
        setSeeThroughContent(m_row, box);
        m_chips->hide();
        // Repairs once when the error view comes up, not at every repaint: a repair that
        // does not help would otherwise loop through reload and error for ever.
        if (!m_autoRepairDone) {
            m_autoRepairDone = true;
            QTimer::singleShot(0, this, [this] {
                runDetached(QStringLiteral("login/usersRepair"), repairAndReload());
            });
        }
        return;
    }
    if (!m_users.hasValue() || (m_users.isLoading() && !m_users.hasValue())) {
        m_viewKind = QStringLiteral("loading");
        centre->addWidget(new WhiteSpinner(box), 0, Qt::AlignCenter);
        setSeeThroughContent(m_row, box);
        m_chips->hide();
        return;
    }
    m_autoRepairDone = false;
    const std::vector<User>& all = *m_users.value;
    if (all.empty()) {
        m_viewKind = QStringLiteral("empty");
        auto* none = new QLabel(QStringLiteral("No users"), box);
        none->setAlignment(Qt::AlignCenter);
        QPalette pal = none->palette();
        pal.setColor(QPalette::WindowText, white(0.7));
        none->setPalette(pal);
        centre->addWidget(none);
        setSeeThroughContent(m_row, box);
        m_chips->hide();
        return;
    }
    delete box;
    m_viewKind = QStringLiteral("list");

    m_offered << QStringLiteral("all");
    for (const char* key : {"admin", "kitchen", "waiter"}) {
        const QString k = QString::fromLatin1(key);
        if (std::any_of(all.begin(), all.end(),
                        [&](const User& u) { return sectionOf(u.role) == k; }))
            m_offered << k;
    }
    m_current = m_offered.contains(m_section) ? m_section : QStringLiteral("all");
    std::vector<User> shown;
    for (const User& u : all) {
        if (m_current == QLatin1String("all") || sectionOf(u.role) == m_current)
            shown.push_back(u);
    }

    m_chipsShown = m_offered.size() >= 2 && (!m_selectedId || !m_compact);
    if (m_chipsShown) {
        const QString code = currentLanguageCode();
        for (const QString& key : std::as_const(m_offered)) {
            auto* chip = new SectionChip(sectionLabel(key, code), key == m_current, m_chips);
            connect(chip, &QAbstractButton::clicked, this, [this, key] { chooseSection(key); });
            chip->show();
        }
        m_chips->show();
        static_cast<ChipWrap*>(m_chips)->place();
    } else {
        m_chips->hide();
    }

    m_rowContent = new QWidget;
    m_rowContent->setAutoFillBackground(false);
    auto* line = new QHBoxLayout(m_rowContent);
    line->setSpacing(sizes.spacing);
    for (const User& u : shown) {
        auto* item = new AvatarItem(u, m_selectedId && *m_selectedId == u.id, m_compact,
                                    m_rowContent);
        connect(item, &QAbstractButton::clicked, this, [this, u] {
            if (m_onSelect)
                m_onSelect(u);
        });
        line->addWidget(item);
    }
    setSeeThroughContent(m_row, m_rowContent);
    m_row->setWidgetResizable(false);
    layoutRow();
}

void AvatarStrip::layoutRow()
{
    if (!m_rowContent)
        return;
    const StripSizes sizes = stripSizes(m_compact);
    const int n = static_cast<int>(items().size());
    const int needed = n * sizes.itemWidth + std::max(0, n - 1) * sizes.spacing;
    const int available = m_row->viewport()->width() > 0 ? width() : needed;
    m_padding = needed < available ? (available - needed) / 2 : 8;
    auto* line = static_cast<QHBoxLayout*>(m_rowContent->layout());
    line->setContentsMargins(m_padding, 0, m_padding, 0);
    m_rowContent->setFixedSize(needed + 2 * m_padding, sizes.height);
}

void AvatarStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_chipsShown)
        static_cast<ChipWrap*>(m_chips)->place();
    layoutRow();
}

} // namespace varnek::login
