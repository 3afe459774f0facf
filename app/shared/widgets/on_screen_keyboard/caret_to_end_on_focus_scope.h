#pragma once

// Whenever a text field anywhere in the app gains focus, its caret goes to the end of its
// text and any selection is dropped, so typing (physical keyboard, scanner or the
// on-screen keyboard) continues after what is there. Placed once for the whole app.

#include <QObject>
#include <QPointer>

class QWidget;

namespace varnek {

class CaretToEndOnFocusScope : public QObject
{
    Q_OBJECT
public:
    explicit CaretToEndOnFocusScope(QObject* parent = nullptr);

private:
    void _onFocusChange(QWidget* now);

    // The field that held focus when its window was left; it gets focus back, unmoved, when
    // the window is active again.
    QPointer<QWidget> m_parked;
};

} // namespace varnek
