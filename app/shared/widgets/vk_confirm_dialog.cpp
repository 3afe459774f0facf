#include "shared/widgets/vk_confirm_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>

#include "core/theme/token_roles.h"
#include "core/theme/vk_theme_tokens.h"
#include "core/ui/material_icon.h"
#include "core/ui/toast.h"
#include "shared/widgets/vk_paint.h"

namespace varnek {
namespace {

constexpr int kMaxWidth = 400;
constexpr int kInset = 24;
constexpr double kCardRadius = 22;
constexpr int kStripHeight = 4;

QColor accent(const QWidget* widget, double opacity)
{
    return withAlpha(vk(widget).destructive, opacity);
}

// The barrier: black at 55 % over the whole window, closing the dialog on a tap when allowed.
class ConfirmBarrier final : public QWidget
{
public:
    ConfirmBarrier(QWidget* window, BarrierDismissible dismissible)
        : QWidget(window), m_dismissible(dismissible)
    {
        setObjectName(QStringLiteral("vkConfirmBarrier"));
        setGeometry(window->rect());
        window->installEventFilter(this);
        // Modal for the keyboard too: focus that wanders to the page below (Tab) comes back.
        // Focus inside any confirmation (this one, or one opened over it) is left alone.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (!m_dialog || !isVisible() || !now || now->window() != this->window())
                return;
            for (const QWidget* w = now; w; w = w->parentWidget()) {
                if (w->objectName() == QLatin1String("vkConfirmBarrier"))
                    return;
            }
            m_dialog->setFocus(Qt::OtherFocusReason);
        });
    }

    void setDialog(VkConfirmDialog* dialog)
    {
        m_dialog = dialog;
        place();
    }

    void place()
    {
        if (!m_dialog)
            return;
        const int width = std::min(kMaxWidth, std::max(0, this->width() - 2 * kInset));
        m_dialog->setFixedWidth(width);
        const int height = std::min(m_dialog->heightForWidth(width), this->height() - 2 * kInset);
        m_dialog->setFixedHeight(std::max(height, m_dialog->minimumSizeHint().height()));
        m_dialog->move((this->width() - width) / 2, (this->height() - m_dialog->height()) / 2);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            place();
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor shade = vk(this).shade;
        painter.fillRect(rect(), withAlpha(shade, VkConfirmDialog::kBarrierOpacity));
        if (m_dialog) {
            QPainterPath card;
            card.addRoundedRect(QRectF(m_dialog->geometry()), kCardRadius, kCardRadius);
            const bool dark = isDarkTheme(this);
            paintSoftShadow(painter, card, withAlpha(shade, dark ? 0.45 : 0.16), QPointF(0, 12),
                            28);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (m_dismissible == BarrierDismissible::yes && m_dialog
            && !m_dialog->geometry().contains(event->pos()))
            static_cast<VkConfirmDialog*>(m_dialog.data())->close(false);
    }

private:
    BarrierDismissible m_dismissible;
    // A plain widget pointer: the barrier hears focus changes while the dialog is being
    // destroyed, when it is no longer a VkConfirmDialog.
    QPointer<QWidget> m_dialog;
};

// The icon badge: the delete-outline glyph in a circle in a wider, fainter circle.
class IconBadge final : public QWidget
{
public:
    explicit IconBadge(QWidget* parent) : QWidget(parent) { setFixedSize(72, 72); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent(this, 0.08));
        painter.drawEllipse(rect());
        painter.setBrush(accent(this, 0.15));
        painter.drawEllipse(QRect(10, 10, 52, 52));
        paintMaterialIcon(painter, QRectF(22, 22, 28, 28), u"delete_outline", accent(this, 1));
    }
};

// The red pill naming what is at stake, on one line ending in an ellipsis.
class HighlightPill final : public QWidget
{
public:
    HighlightPill(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text))
    {
        setObjectName(QStringLiteral("vkConfirmHighlight"));
        setFont(vkFont(font(), 13.5, 800));
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return QSize(metrics.horizontalAdvance(m_text) + 28 + 2, metrics.height() + 12);
    }
    QSize minimumSizeHint() const override { return QSize(40, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(accent(this, 0.25), 1));
        painter.setBrush(accent(this, 0.09));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(accent(this, 1));
        const QRect textBox = rect().adjusted(14, 0, -14, 0);
        painter.drawText(textBox, Qt::AlignCenter,
                         painter.fontMetrics().elidedText(m_text, Qt::ElideRight, textBox.width()));
    }

private:
    QString m_text;
};

enum class ButtonLook { outlined, destructive };

class DialogButton final : public QPushButton
{
public:
    DialogButton(const QString& label, ButtonLook look, QWidget* parent)
        : QPushButton(label, parent), m_look(look)
    {
        setCursor(Qt::PointingHandCursor);
        setFont(vkFont(font(), 14, look == ButtonLook::destructive ? 800 : 700));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        const int icon = m_look == ButtonLook::destructive ? 18 + 8 : 0;
        return QSize(metrics.horizontalAdvance(text()) + icon + 32,
                     std::max(metrics.height(), 18) + 26);
    }
    QSize minimumSizeHint() const override { return QSize(48, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
        const bool pressed = isDown();
        const VkThemeTokens shell = vk(this);
        if (m_look == ButtonLook::outlined) {
            painter.setPen(QPen(shell.dialogBorder, 1.2));
            painter.setBrush(pressed ? withAlpha(shell.dialogTitle, 0.08)
                                     : QColor(Qt::transparent));
            painter.drawRoundedRect(box, 12, 12);
            painter.setPen(shell.dialogTitle);
            painter.drawText(rect(), Qt::AlignCenter, text());
            return;
        }
        QPainterPath shape;
        shape.addRoundedRect(box, 12, 12);
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, shell.destructive);
        fill.setColorAt(1, shell.destructiveDeep);
        painter.fillPath(shape, fill);
        if (pressed || underMouse())
            painter.fillPath(shape, withAlpha(shell.onColour, pressed ? 0.16 : 0.08));
        const QFontMetrics metrics(font());
        const int labelWidth = std::min(metrics.horizontalAdvance(text()) + 2,
                                        width() - 18 - 8 - 16);
        const int total = 18 + 8 + labelWidth;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int start = (width() - total) / 2;
        const QRectF icon(rtl ? start + total - 18 : start, (height() - 18) / 2.0, 18, 18);
        paintMaterialIcon(painter, icon, u"delete", shell.onColour);
        painter.setPen(shell.onColour);
        const QRect label(rtl ? start : start + 26, 0, labelWidth, height());
        painter.drawText(label, Qt::AlignCenter,
                         metrics.elidedText(text(), Qt::ElideRight, labelWidth));
    }

private:
    ButtonLook m_look;
};

} // namespace

VkConfirmDialog::VkConfirmDialog(QString title, QString message, QString confirmLabel,
                                 QString cancelLabel, QString highlightLabel, QWidget* parent)
    : QWidget(parent), m_highlightLabel(std::move(highlightLabel))
{
    setObjectName(QStringLiteral("vkConfirmDialog"));
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, kStripHeight + 24, 24, 20);
    column->setSpacing(0);
    column->addWidget(new IconBadge(this), 0, Qt::AlignHCenter);
    column->addSpacing(16);

    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("vkConfirmTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    titleLabel->setFont(vkFont(font(), 18, 900));
    setTokenStyleSheet(titleLabel, [](const QWidget* w) {
        return QStringLiteral("color: %1;").arg(vk(w).dialogTitle.name(QColor::HexArgb));
    });
    column->addWidget(titleLabel);

    if (showsHighlight()) {
        column->addSpacing(10);
        column->addWidget(new HighlightPill(m_highlightLabel, this), 0, Qt::AlignHCenter);
    }

    column->addSpacing(10);
    auto* messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("vkConfirmMessage"));
    messageLabel->setTextFormat(Qt::RichText);
    // Lines 1.5 times the 13.5 text size apart, as a fixed height: Qt reads a percentage
    // against the font's own line spacing, which is already taller than the text size.
    messageLabel->setText(
        QStringLiteral("<div style=\"line-height: 20px;\" align=\"center\">%1</div>")
            .arg(message.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    messageLabel->setFont(vkFont(font(), 13.5, 500));
    setTokenStyleSheet(messageLabel, [](const QWidget* w) {
        return QStringLiteral("color: %1;").arg(vk(w).dialogMessage.name());
    });
    column->addWidget(messageLabel);

    column->addSpacing(22);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* cancel = new DialogButton(cancelLabel, ButtonLook::outlined, this);
    cancel->setObjectName(QStringLiteral("vkConfirmCancel"));
    auto* confirm = new DialogButton(confirmLabel, ButtonLook::destructive, this);
    confirm->setObjectName(QStringLiteral("vkConfirmConfirm"));
    buttons->addWidget(cancel, 1);
    buttons->addWidget(confirm, 1);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { close(false); });
    connect(confirm, &QPushButton::clicked, this, [this] { close(true); });
}

VkConfirmDialog::~VkConfirmDialog()
{
    // A dialog torn down with its window still answers, so nobody awaits it forever.
    if (!m_done) {
        m_done = true;
        Q_EMIT finished(false);
    }
}

QColor VkConfirmDialog::accentColor() const { return vk(this).destructive; }

bool VkConfirmDialog::showsHighlight() const { return !m_highlightLabel.trimmed().isEmpty(); }

void VkConfirmDialog::close(bool confirmed)
{
    if (m_done)
        return;
    m_done = true;
    // Closing a dialog is a change of route: the toast of the page below goes too.
    Toast::dismiss();
    if (QWidget* barrier = parentWidget()) {
        barrier->hide();
        barrier->deleteLater();
    }
    Q_EMIT finished(confirmed);
}

VkConfirmDialog* VkConfirmDialog::openOver(const QWidget* window)
{
    if (!window)
        return nullptr;
    const auto dialogs = window->findChildren<VkConfirmDialog*>();
    for (VkConfirmDialog* dialog : dialogs) {
        if (!dialog->m_done)
            return dialog;
    }
    return nullptr;
}

void VkConfirmDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VkThemeTokens shell = vk(this);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
    painter.fillPath(card, shell.dialogCard);
    painter.save();
    painter.setClipPath(card);
    // The strip runs from the accent on the left to the accent at 55 % on the right,
    // whatever the text direction.
    QLinearGradient strip(0, 0, width(), 0);
    strip.setColorAt(0, accent(this, 1));
    strip.setColorAt(1, accent(this, 0.55));
    painter.fillRect(QRect(0, 0, width(), kStripHeight), strip);
    painter.restore();
    painter.setPen(QPen(shell.dialogBorder, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius,
                            kCardRadius);
}

void VkConfirmDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        close(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<bool> VkConfirmDialog::show(QWidget* context, QString title, QString message,
                                        QString confirmLabel, QString cancelLabel,
                                        QString highlightLabel,
                                        BarrierDismissible barrierDismissible)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window)
        co_return false;
    // Opening a dialog is a change of route: the toast on screen goes.
    Toast::dismiss();
    auto* barrier = new ConfirmBarrier(window, barrierDismissible);
    auto* dialog = new VkConfirmDialog(std::move(title), std::move(message),
                                       std::move(confirmLabel), std::move(cancelLabel),
                                       std::move(highlightLabel), barrier);
    dialog->m_context = context;
    barrier->setDialog(dialog);
    barrier->show();
    barrier->raise();
    dialog->setFocus(Qt::OtherFocusReason);
    // The answer travels through a promise rather than the dialog's own signal: the dialog
    // may be gone (its window closed) by the time the answer is read.
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    QFuture<bool> future = answer->future();
    connect(dialog, &VkConfirmDialog::finished, dialog, [answer](bool confirmed) {
        answer->addResult(confirmed);
        answer->finish();
    });
    co_return co_await future;
}

} // namespace varnek
