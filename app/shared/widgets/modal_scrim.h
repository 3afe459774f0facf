#pragma once

// Dims the window under a modal dialog, the way a dialog sits over a dark barrier: while a
// modal dialog window is on screen, the window it belongs to is covered with black at 54 %.
// One instance watches the whole application.

#include <QHash>
#include <QObject>
#include <QPointer>

class QDialog;
class QWidget;

namespace varnek {

class ModalScrim final : public QObject
{
    Q_OBJECT
public:
    static constexpr double kOpacity = 0.54;

    // Watches every dialog of the application from now on.
    explicit ModalScrim(QObject* parent = nullptr);
    ~ModalScrim() override;

    // The layer over `window` while one of its dialogs is open; null otherwise.
    QWidget* layerOver(const QWidget* window) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dialogShown(QDialog* dialog);
    void dialogGone(QObject* dialog);

    QHash<QObject*, QPointer<QWidget>> m_layers; // dialog -> its layer
};

} // namespace varnek
