#include "features/updates/ui/update_dialogs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <cmath>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/theme/app_theme.h"
#include "core/theme/token_roles.h"
#include "core/theme/vk_theme_tokens.h"
#include "core/ui/material_icon.h"
#include "core/ui/toast.h"

namespace varnek {

namespace {

enum class Symbol { systemUpdate, warning, cloudDownload, download };

// The rounded symbols of the two windows, painted so they stay sharp at any scale.
QPixmap symbolPixmap(Symbol symbol, int size, const QColor& colour, const QColor& onColour,
                     qreal dpr)
{
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, size, size);
    const double u = size / 24.0;
    QPen pen(colour, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const auto arrowDown = [&](double cx, double top, double bottom, double wing) {
        p.setPen(pen);
        p.drawLine(QPointF(cx, top), QPointF(cx, bottom));
        p.drawLine(QPointF(cx - wing, bottom - wing), QPointF(cx, bottom));
        p.drawLine(QPointF(cx + wing, bottom - wing), QPointF(cx, bottom));
    };
    switch (symbol) {
    case Symbol::warning: paintMaterialIcon(p, box, u"warning", colour); break;
    case Symbol::systemUpdate: {
        // A device outline with a downward arrow inside it.
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(6 * u, 2 * u, 12 * u, 20 * u), 2 * u, 2 * u);
        arrowDown(12 * u, 7 * u, 15 * u, 3 * u);
        break;
    }
    case Symbol::cloudDownload: {
        QPainterPath cloud;
        cloud.addEllipse(QRectF(3 * u, 8 * u, 9 * u, 9 * u));
        cloud.addEllipse(QRectF(7 * u, 4 * u, 11 * u, 11 * u));
        cloud.addEllipse(QRectF(13 * u, 8 * u, 9 * u, 9 * u));
        cloud.addRoundedRect(QRectF(5 * u, 11 * u, 15 * u, 7 * u), 3 * u, 3 * u);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(cloud.simplified());
        QPen white(onColour, 1.8 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(white);
        p.drawLine(QPointF(12.5 * u, 8 * u), QPointF(12.5 * u, 15 * u));
        p.drawLine(QPointF(10 * u, 12.5 * u), QPointF(12.5 * u, 15 * u));
        p.drawLine(QPointF(15 * u, 12.5 * u), QPointF(12.5 * u, 15 * u));
        break;
    }
    case Symbol::download:
        arrowDown(12 * u, 4 * u, 15 * u, 5 * u);
        p.drawLine(QPointF(5 * u, 20 * u), QPointF(19 * u, 20 * u));
        break;
    }
    return pixmap;
}

QLabel* symbolLabel(Symbol symbol, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(
        symbolPixmap(symbol, 36, colour, vk(parent).onColour, parent->devicePixelRatioF()));
    label->setFixedSize(36, 36);
    return label;
}

QFont sized(QFont font, int points, int weight)
{
    font.setPointSizeF(points);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QString hex(const QColor& colour) { return colour.name(QColor::HexArgb); }

} // namespace

QString updateLanguageOf(const QWidget* context)
{
    if (!context)
        return QStringLiteral("en");
    const QString code = QLocale::languageToCode(context->locale().language());
    return code == QLatin1String("ar") || code == QLatin1String("fr") ? code : QStringLiteral("en");
}

// ---------------------------------------------------------------------------------------

UpdateDialog::UpdateDialog(const UpdateInfo& info, QWidget* parent)
    : QDialog(parent), m_mandatory(info.isMandatory)
{
    setObjectName(QStringLiteral("UpdateDialog"));
    setModal(true);
    const QString language = updateLanguageOf(parent);
    setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
    setWindowTitle(localizationsForCode(language).updatesTitle());
    if (m_mandatory)
        setWindowFlag(Qt::WindowCloseButtonHint, false);
    setMinimumWidth(380);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(0);

    auto* icon = info.isCritical ? symbolLabel(Symbol::warning, vk(this).danger, this)
                                 : symbolLabel(Symbol::systemUpdate, vk(this).textAction, this);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    auto* title = new QLabel(localizationsForCode(language).updatesTitle(), this);
    title->setObjectName(QStringLiteral("updateTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(sized(font(), 18, 700));
    column->addWidget(title);
    column->addSpacing(4);

    auto* version = new QLabel(QStringLiteral("v") + info.version, this);
    version->setObjectName(QStringLiteral("updateVersion"));
    version->setAlignment(Qt::AlignCenter);
    version->setFont(sized(font(), 13, 600));
    setTokenStyleSheet(version, [](const QWidget* w) {
        return QStringLiteral("color: %1;").arg(hex(AppTheme::ink2Of(w)));
    });
    column->addWidget(version);
    column->addSpacing(16);

    auto* notes = new QLabel(this);
    notes->setObjectName(QStringLiteral("updateChangelog"));
    notes->setWordWrap(true);
    notes->setTextFormat(Qt::PlainText);
    notes->setFont(sized(font(), 13, 400));
    // Line height 1.5 through the rich-text engine would lose the plain-text safety; the
    // label's own leading is close enough and the text stays plain.
    notes->setText(info.changelogFor(language));
    notes->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(notes);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // As tall as the notes, up to 240 before it scrolls.
    scroll->setFixedHeight(std::min(240, notes->heightForWidth(332) + 4));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll);
    column->addSpacing(20);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (!m_mandatory) {
        m_later = new QPushButton(localizationsForCode(language).updatesLater(), this);
        m_later->setObjectName(QStringLiteral("updateLater"));
        m_later->setFlat(true);
        // A text button: the app's style fills every push button otherwise.
        setTokenStyleSheet(m_later, [](const QWidget* w) {
            return QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                  " padding: 9px 14px; font-weight: 600; }")
                .arg(hex(vk(w).textAction));
        });
        connect(m_later, &QPushButton::clicked, this, [this] {
            m_choice = UpdateDialogChoice::later;
            done(QDialog::Rejected);
        });
        buttons->addWidget(m_later);
    }
    m_update = new QPushButton(localizationsForCode(language).updatesUpdateNow(), this);
    m_update->setObjectName(QStringLiteral("updateNow"));
    const QColor onColour = vk(this).onColour;
    m_update->setIcon(
        QIcon(symbolPixmap(Symbol::download, 18, onColour, onColour, devicePixelRatioF())));
    m_update->setDefault(true);
    setTokenStyleSheet(m_update, [](const QWidget* w) {
        return QStringLiteral(
                   "QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                   " padding: 9px 18px; font-weight: 600; }")
            .arg(hex(vk(w).textAction), hex(vk(w).onColour));
    });
    connect(m_update, &QPushButton::clicked, this, [this] {
        m_choice = UpdateDialogChoice::updateNow;
        done(QDialog::Accepted);
    });
    buttons->addWidget(m_update);
    column->addLayout(buttons);
}

void UpdateDialog::reject()
{
    if (m_mandatory)
        return;
    QDialog::reject();
}

void UpdateDialog::closeEvent(QCloseEvent* event)
{
    if (m_mandatory && m_choice != UpdateDialogChoice::updateNow) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------------------

UpdateProgressDialog::UpdateProgressDialog(UpdateService* service, QWidget* parent)
    : QDialog(parent), m_service(service)
{
    setObjectName(QStringLiteral("UpdateProgressDialog"));
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    const QString language = updateLanguageOf(parent);
    setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
    setWindowTitle(localizationsForCode(language).updatesDownloading());
    setMinimumWidth(360);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addWidget(symbolLabel(Symbol::cloudDownload, vk(this).textAction, this), 0,
                      Qt::AlignHCenter);
    column->addSpacing(14);

    auto* title = new QLabel(localizationsForCode(language).updatesDownloading(), this);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(sized(font(), 14, 700));
    column->addWidget(title);
    column->addSpacing(16);

    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    column->addWidget(m_bar);
    column->addSpacing(8);

    m_percent = new QLabel(this);
    m_percent->setAlignment(Qt::AlignCenter);
    m_percent->setFont(sized(font(), 12, 400));
    setTokenStyleSheet(m_percent, [](const QWidget* w) {
        return QStringLiteral("color: %1;").arg(hex(AppTheme::ink2Of(w)));
    });
    column->addWidget(m_percent);
    column->addSpacing(14);

    auto* note = new QLabel(localizationsForCode(language).updatesKeepScreenOn(), this);
    note->setObjectName(QStringLiteral("updateNote"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    note->setFont(sized(font(), 11, 600));
    setTokenStyleSheet(note, [](const QWidget* w) {
        const QColor amber = vk(w).warning;
        QColor fill = amber;
        fill.setAlphaF(0.10);
        QColor border = amber;
        border.setAlphaF(0.30);
        return QStringLiteral(
                   "QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                   " padding: 8px 10px; }")
            .arg(hex(amber), hex(fill), hex(border));
    });
    column->addWidget(note);

    if (service)
        connect(service, &UpdateService::progressChanged, this, &UpdateProgressDialog::refresh);
    refresh();
}

QString UpdateProgressDialog::percentText() const { return m_percent->text(); }

void UpdateProgressDialog::refresh()
{
    const std::optional<double> progress = m_service ? m_service->progress() : std::nullopt;
    if (!progress) {
        m_bar->setRange(0, 0);
        m_percent->setText(QStringLiteral("0%"));
        return;
    }
    m_bar->setRange(0, 1000);
    m_bar->setValue(int(std::lround(*progress * 1000)));
    m_percent->setText(QString::number(std::lround(*progress * 100)) + QLatin1Char('%'));
}

void UpdateProgressDialog::finish()
{
    if (m_finishing)
        return;
    m_finishing = true;
    done(QDialog::Accepted);
}

void UpdateProgressDialog::closeEvent(QCloseEvent* event)
{
    if (!m_finishing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------------------

WidgetUpdateUi::WidgetUpdateUi(std::function<QWidget*()> contextResolver)
    : m_contextResolver(std::move(contextResolver))
{}

bool WidgetUpdateUi::hasContext() { return m_contextResolver && m_contextResolver(); }

QCoro::Task<UpdateDialogChoice> WidgetUpdateUi::showUpdateDialog(UpdateInfo info)
{
    QWidget* context = m_contextResolver ? m_contextResolver() : nullptr;
    if (!context)
        co_return UpdateDialogChoice::dismissed;
    QPointer<UpdateDialog> dialog = new UpdateDialog(info, context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    co_return dialog ? dialog->choice() : UpdateDialogChoice::dismissed;
}

void WidgetUpdateUi::showProgress(UpdateService* service)
{
    QWidget* context = m_contextResolver ? m_contextResolver() : nullptr;
    if (!context)
        return;
    if (m_progress)
        m_progress->finish();
    m_progress = new UpdateProgressDialog(service, context->window());
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    m_progress->open();
}

void WidgetUpdateUi::closeProgress()
{
    if (m_progress)
        m_progress->finish();
    m_progress.clear();
}

void WidgetUpdateUi::showFailure(QString message)
{
    Q_UNUSED(message) // the reason went to the error log; the user gets the plain words
    QWidget* context = m_contextResolver ? m_contextResolver() : nullptr;
    if (!context)
        return;
    Toast::withAction(context, QString(), QIcon(), vk(context).danger,
                      localizationsForCode(updateLanguageOf(context)).updatesDownloadFailed(),
                      nullptr, std::chrono::milliseconds(4000));
}

} // namespace varnek
