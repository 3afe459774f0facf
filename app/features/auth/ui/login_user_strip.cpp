#include "features/auth/ui/login_user_strip.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "core/theme/vk_theme_tokens.h"
#include "core/ui/material_icon.h"
#include "features/auth/ui/login_user_list_view.h"
#include "platform/detached_task.h"

namespace varnek::login {

namespace {

// The pages of the strip's body, one per view kind.
enum BodyPage { listPage, loadingPage, emptyPage, errorPage };

// An arc in the gradient's ink, turning while the list loads.
class LoadingSpinner final : public QWidget
{
public:
    explicit LoadingSpinner(QWidget* parent) : QWidget(parent)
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
        p.setPen(QPen(onBrandInk(1.0), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(4, 4, 24, 24), int(-m_angle * 16), 270 * 16);
    }

private:
    double m_angle = 0;
};

// The Retry pill of the error view: a faint wash and line of the gradient's ink.
class RetryButton final : public QAbstractButton
{
public:
    explicit RetryButton(QWidget* parent) : QAbstractButton(parent)
    {
        setText(currentLocalizations().authLoginStripRetry());
        setIcon(materialIcon(u"refresh", onBrandInk(1.0)));
        setIconSize(QSize(kIcon, kIcon));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return QSize(kPadX + kIcon + kGap + fm.horizontalAdvance(text()) + kPadX,
                     std::max(kIcon, fm.height()) + 2 * kPadY + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(onBrandInk(isDown() ? 0.3 : 0.2), 1));
        p.setBrush(onBrandInk(isDown() ? 0.16 : 0.09));
        p.drawRoundedRect(box, 10, 10);
        if (hasFocus()) {
            p.setPen(QPen(onBrandInk(0.6), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 8.5, 8.5);
        }
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
        const QRect line((width() - (kIcon + kGap + textWidth)) / 2, 0, kIcon + kGap + textWidth,
                         height());
        const QRect iconBox = QStyle::visualRect(
            layoutDirection(), line, QRect(line.left(), (height() - kIcon) / 2, kIcon, kIcon));
        const QRect textBox = QStyle::visualRect(
            layoutDirection(), line, QRect(line.left() + kIcon + kGap, 0, textWidth, height()));
        icon().paint(&p, iconBox);
        p.setPen(onBrandInk(1.0));
        p.drawText(textBox, Qt::AlignCenter, text());
    }

private:
    static constexpr int kIcon = 16;
    static constexpr int kGap = 6;
    static constexpr int kPadX = 16;
    static constexpr int kPadY = 6;
};

QLabel* messageLabel(double opacity, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, onBrandInk(opacity));
    label->setPalette(pal);
    return label;
}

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

bool isStorageFullError(const QString& error)
{
    const QString text = error.toLower();
    return text.contains(QLatin1String("4874")) || text.contains(QLatin1String("disk i/o error"))
           || text.contains(QLatin1String("no space")) || text.contains(QLatin1String("full"));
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
    p.setPen(QPen(onBrandInk(m_chosen ? 0.45 : 0.14), 1));
    p.setBrush(onBrandInk(m_chosen ? 0.16 : 0.05));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(onBrandInk(m_chosen ? 1.0 : 0.75));
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- Strip ----

AvatarStrip::AvatarStrip(ProviderContainer& container, std::optional<qint64> selectedId,
                         std::function<void(const User&)> onSelect, bool compact, QWidget* parent)
    : QWidget(parent), m_container(container), m_onSelect(std::move(onSelect)),
      m_model(new LoginUserListModel(this)), m_chips(new ChipWrap(this)),
      m_body(new QStackedWidget(this)), m_row(new LoginUserListView(m_body)), m_errorText(nullptr)
{
    setObjectName(QStringLiteral("loginAvatarStrip"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_chips);
    column->addSpacing(14);
    column->addWidget(m_body);
    m_chips->hide();

    m_model->setSelectedId(selectedId);
    m_model->setCompact(compact);
    m_row->setCompact(compact);
    m_row->setModel(m_model);
    connect(m_row, &LoginUserListView::userChosen, this, [this](const QModelIndex& index) {
        // Also when it is already the selected one: the page decides what a second tap does.
        if (m_onSelect && index.isValid())
            m_onSelect(m_model->userAt(index.row()));
    });

    // The pages of the body, in the order of BodyPage.
    m_body->addWidget(m_row);
    auto* loading = new QWidget;
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->setContentsMargins(0, 0, 0, 0);
    loadingColumn->addWidget(new LoadingSpinner(loading), 0, Qt::AlignCenter);
    m_body->addWidget(loading);
    QLabel* none = messageLabel(0.7, nullptr);
    none->setText(currentLocalizations().authLoginStripNoUsers());
    none->setWordWrap(false);
    m_body->addWidget(none);
    auto* error = new QWidget;
    m_errorText = messageLabel(0.8, error);
    auto* errorColumn = new QVBoxLayout(error);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    auto* retryButton = new RetryButton(error);
    retryButton->setObjectName(QStringLiteral("loginUsersRetry"));
    connect(retryButton, &QAbstractButton::clicked, this, [this] { retry(); });
    errorColumn->addStretch(1);
    errorColumn->addWidget(m_errorText);
    errorColumn->addWidget(retryButton, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    m_body->addWidget(error);
    m_body->setFixedHeight(stripSizes(compact).height);

    connect(m_model, &LoginUserListModel::statusChanged, this, [this] { showStatus(); });
    connect(m_model, &LoginUserListModel::sectionsChanged, this, [this] { rebuildChips(); });
    m_model->watch(container);
    showStatus();
}

void AvatarStrip::setSelectedId(std::optional<qint64> id)
{
    if (id == m_model->selectedId())
        return;
    m_model->setSelectedId(id);
    rebuildChips();
}

void AvatarStrip::setCompact(bool compact)
{
    if (compact == m_model->isCompact())
        return;
    m_model->setCompact(compact);
    m_row->setCompact(compact);
    m_body->setFixedHeight(stripSizes(compact).height);
    rebuildChips();
}

void AvatarStrip::chooseSection(const QString& key) { m_model->chooseSection(key); }

QStringList AvatarStrip::offeredSections() const
{
    // Sections are offered over a list only.
    return m_model->status() == LoginUserListStatus::list ? m_model->offeredSections()
                                                          : QStringList{};
}

int AvatarStrip::rowPadding() const { return m_row->rowPadding(); }

QString AvatarStrip::viewKind() const
{
    switch (m_model->status()) {
    case LoginUserListStatus::loading: return QStringLiteral("loading");
    case LoginUserListStatus::list: return QStringLiteral("list");
    case LoginUserListStatus::empty: return QStringLiteral("empty");
    case LoginUserListStatus::failed: return QStringLiteral("error");
    }
    return {};
}

QString AvatarStrip::errorMessage() const
{
    if (m_model->status() != LoginUserListStatus::failed)
        return {};
    if (isStorageFullError(m_model->errorText()))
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

void AvatarStrip::showStatus()
{
    switch (m_model->status()) {
    case LoginUserListStatus::failed:
        m_errorText->setText(errorMessage());
        m_body->setCurrentIndex(errorPage);
        // Repairs once when the error view comes up, not at every new failure: a repair that
        // does not help would otherwise loop through reload and error for ever.
        if (!m_autoRepairDone) {
            m_autoRepairDone = true;
            QTimer::singleShot(0, this, [this] {
                runDetached(QStringLiteral("login/usersRepair"), repairAndReload());
            });
        }
        break;
    case LoginUserListStatus::loading: m_body->setCurrentIndex(loadingPage); break;
    case LoginUserListStatus::empty:
        m_autoRepairDone = false;
        m_body->setCurrentIndex(emptyPage);
        break;
    case LoginUserListStatus::list:
        m_autoRepairDone = false;
        m_body->setCurrentIndex(listPage);
        break;
    }
    rebuildChips();
}

void AvatarStrip::rebuildChips()
{
    const QStringList offered = offeredSections();
    const bool shown = offered.size() >= 2 && (!m_model->selectedId() || !m_model->isCompact());
    for (QWidget* chip : m_chips->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A chip may be the one whose click got here: it goes once the click is over.
        chip->setParent(nullptr);
        chip->deleteLater();
    }
    m_chipsShown = shown;
    if (!shown) {
        m_chips->hide();
        return;
    }
    const QString code = currentLanguageCode();
    const QString current = m_model->currentSection();
    for (const QString& key : offered) {
        auto* chip = new SectionChip(sectionLabel(key, code), key == current, m_chips);
        connect(chip, &QAbstractButton::clicked, this, [this, key] { chooseSection(key); });
        chip->show();
    }
    m_chips->show();
    static_cast<ChipWrap*>(m_chips)->place();
}

void AvatarStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_chipsShown)
        static_cast<ChipWrap*>(m_chips)->place();
}

} // namespace varnek::login
