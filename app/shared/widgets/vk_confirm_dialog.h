#pragma once

// The destructive confirmation: a card over a dark barrier asking whether to delete
// something, answering true only when the red button was pressed.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace varnek {

enum class BarrierDismissible { yes, no };

class VkConfirmDialog : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kBarrierOpacity = 0.55;

    VkConfirmDialog(QString title, QString message, QString confirmLabel, QString cancelLabel,
                    QString highlightLabel, QWidget* parent);
    ~VkConfirmDialog() override;

    // Shows the dialog modally over the window of `context`. True only for the confirm
    // button; the cancel button, a tap on the barrier (when allowed), Escape and the window
    // going away all answer false. Without a context there is nothing to ask: false.
    static QCoro::Task<bool> show(QWidget* context, QString title, QString message,
                                  QString confirmLabel, QString cancelLabel,
                                  QString highlightLabel = {},
                                  BarrierDismissible barrierDismissible = BarrierDismissible::yes);

    // The dialog open over `window`, or none.
    static VkConfirmDialog* openOver(const QWidget* window);

    // Always true: this dialog only ever confirms destruction.
    bool destructive() const { return true; }
    QColor accentColor() const;
    // Whether the red pill with the highlight label is shown.
    bool showsHighlight() const;

    // The widget it was asked from (the `context` of show()); null once that is gone.
    QWidget* context() const { return m_context; }

    // Ends the dialog with `confirmed` (only the first call counts).
    void close(bool confirmed);

Q_SIGNALS:
    void finished(bool confirmed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_highlightLabel;
    QPointer<QWidget> m_context;
    bool m_done = false;
};

} // namespace varnek
