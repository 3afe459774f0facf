#include "shared/widgets/modal_scrim.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace varnek {

namespace {

// Covers its window and follows its size.
class ScrimLayer final : public QWidget
{
public:
    explicit ScrimLayer(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("modalScrim"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(window->rect());
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor shade(Qt::black);
        shade.setAlphaF(ModalScrim::kOpacity);
        painter.fillRect(rect(), shade);
    }
};

} // namespace

ModalScrim::ModalScrim(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

ModalScrim::~ModalScrim()
{
    for (const QPointer<QWidget>& layer : std::as_const(m_layers))
        delete layer.data();
}

QWidget* ModalScrim::layerOver(const QWidget* window) const
{
    for (const QPointer<QWidget>& layer : m_layers)
        if (layer && layer->parentWidget() == window)
            return layer;
    return nullptr;
}

bool ModalScrim::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (auto* dialog = qobject_cast<QDialog*>(watched))
            dialogShown(dialog);
        break;
    case QEvent::Hide:
        if (m_layers.contains(watched))
            dialogGone(watched);
        break;
    default: break;
    }
    return false;
}

void ModalScrim::dialogShown(QDialog* dialog)
{
    // Only a dialog with a window of its own, modal over the one it came from.
    // One kept off the screen (held back behind the lock screen) covers nothing.
    if (!dialog->isWindow() || dialog->windowModality() == Qt::NonModal
        || dialog->testAttribute(Qt::WA_DontShowOnScreen) || m_layers.contains(dialog))
        return;
    QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible())
        return;
    auto* layer = new ScrimLayer(owner);
    layer->show();
    layer->raise();
    m_layers.insert(dialog, layer);
    connect(dialog, &QObject::destroyed, this, [this](QObject* gone) { dialogGone(gone); });
}

void ModalScrim::dialogGone(QObject* dialog)
{
    if (QPointer<QWidget> layer = m_layers.take(dialog)) {
        // Off the window at once, not at the next turn: what comes up instead (the lock
        // screen) is not dimmed for a frame.
        layer->hide();
        layer->deleteLater();
    }
}

} // namespace varnek
