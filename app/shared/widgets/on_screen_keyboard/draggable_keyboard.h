#pragma once

// The floating window of the on-screen keyboard: a card with a title bar (the drag handle,
// with shrink, grow and hide buttons), the key area below it and a resize grip over the
// bottom-right corner. A child of the window it floats over, raised above everything in
// it; always laid out left to right. Nothing in it takes keyboard focus.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>

class QPropertyAnimation;

namespace varnek {

class KeyboardSurface;

enum class KbHeaderIcon { zoomOut, zoomIn, close };

class KeyboardHeaderButton : public QAbstractButton
{
    Q_OBJECT
public:
    KeyboardHeaderButton(KbHeaderIcon icon, const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(28, 28); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KbHeaderIcon m_icon;
};

class KeyboardHeader : public QWidget
{
    Q_OBJECT
public:
    explicit KeyboardHeader(QWidget* parent = nullptr);
    KeyboardHeaderButton* shrinkButton() const { return m_shrink; }
    KeyboardHeaderButton* growButton() const { return m_grow; }
    KeyboardHeaderButton* hideButton() const { return m_hide; }
    static QString title();

Q_SIGNALS:
    void dragStarted();
    void dragged(QPointF delta);
    void dragEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    KeyboardHeaderButton* m_shrink;
    KeyboardHeaderButton* m_grow;
    KeyboardHeaderButton* m_hide;
    std::optional<QPointF> m_lastGlobal;
};

class KeyboardResizeGrip : public QWidget
{
    Q_OBJECT
public:
    explicit KeyboardResizeGrip(QWidget* parent = nullptr);

Q_SIGNALS:
    void dragged(QPointF delta);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QPointF> m_lastGlobal;
};

class DraggableKeyboard : public QWidget
{
    Q_OBJECT
public:
    DraggableKeyboard(std::optional<QPointF> position, QSizeF size, QWidget* editor,
                      QWidget* parent);

    // The scope's new values: a new position is taken unless a drag is running.
    void updateFrom(std::optional<QPointF> position, QSizeF size, QWidget* editor);
    // Fills a missing place, pulls the window inside its parent and moves it there
    // (gliding unless a drag is running).
    void relayout();
    void _resizeBy(double dw, double dh);

    QPointF position() const { return _pos.value_or(QPointF()); }
    QSizeF keyboardSize() const { return _size; }
    KeyboardSurface* surface() const { return m_surface; }
    KeyboardHeader* header() const { return m_header; }
    KeyboardResizeGrip* grip() const { return m_grip; }

Q_SIGNALS:
    void moved(QPointF position);
    void resized(QSizeF size);
    void hideRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<QPointF> m_position;
    QSizeF m_sizeGiven;
    std::optional<QPointF> _pos;
    QSizeF _size;
    bool _dragging = false;
    KeyboardHeader* m_header;
    KeyboardSurface* m_surface;
    KeyboardResizeGrip* m_grip;
    QPropertyAnimation* m_glide;
};

} // namespace varnek
