#include "shared/widgets/on_screen_keyboard/draggable_keyboard.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/theme/app_theme.h"
#include "core/theme/vk_theme_tokens.h"
#include "core/ui/on_screen_keyboard/keyboard_placement.h"
#include "shared/widgets/on_screen_keyboard/keyboard_surface.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace varnek {

namespace {

using namespace std::chrono_literals;

QColor withAlpha(QColor colour, double opacity)
{
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

// Six dots in two columns, the usual drag handle.
void paintDragHandle(QPainter& p, const QRectF& box, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const double r = box.width() / 12;
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 3; ++row)
            p.drawEllipse(QPointF(box.left() + box.width() * (0.375 + 0.25 * column),
                                  box.top() + box.height() * (0.25 + 0.25 * row)),
                          r, r);
}

void paintMagnifier(QPainter& p, const QRectF& box, const QColor& colour, bool plus)
{
    const double s = box.width();
    p.setPen(QPen(colour, s / 10, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QPointF centre = box.topLeft() + QPointF(s * 0.42, s * 0.42);
    const double r = s * 0.28;
    p.drawEllipse(centre, r, r);
    p.drawLine(centre + QPointF(r * 0.72, r * 0.72), box.topLeft() + QPointF(s * 0.88, s * 0.88));
    p.drawLine(centre - QPointF(r * 0.5, 0), centre + QPointF(r * 0.5, 0));
    if (plus)
        p.drawLine(centre - QPointF(0, r * 0.5), centre + QPointF(0, r * 0.5));
}

void paintCross(QPainter& p, const QRectF& box, const QColor& colour)
{
    const double s = box.width();
    p.setPen(QPen(colour, s / 9, Qt::SolidLine, Qt::RoundCap));
    const QRectF x = box.adjusted(s * 0.25, s * 0.25, -s * 0.25, -s * 0.25);
    p.drawLine(x.topLeft(), x.bottomRight());
    p.drawLine(x.topRight(), x.bottomLeft());
}

void paintSouthEastArrow(QPainter& p, const QRectF& box, const QColor& colour)
{
    const double s = box.width();
    p.setPen(QPen(colour, s / 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF tip = box.topLeft() + QPointF(s * 0.8, s * 0.8);
    p.drawLine(box.topLeft() + QPointF(s * 0.2, s * 0.2), tip);
    p.drawPolyline(QList<QPointF>{tip - QPointF(s * 0.45, 0), tip, tip - QPointF(0, s * 0.45)});
}

} // namespace

KeyboardHeaderButton::KeyboardHeaderButton(KbHeaderIcon icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(28, 28);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void KeyboardHeaderButton::paintEvent(QPaintEvent*)
{
    const VkThemeTokens t = vk(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(path, withAlpha(t.ink2, isDown() ? 0.16 : 0.08));
    }
    const QRectF icon(6, 6, 16, 16);
    switch (m_icon) {
    case KbHeaderIcon::zoomOut: paintMagnifier(p, icon, t.ink2, false); break;
    case KbHeaderIcon::zoomIn: paintMagnifier(p, icon, t.ink2, true); break;
    case KbHeaderIcon::close: paintCross(p, icon, t.ink2); break;
    }
}

KeyboardHeader::KeyboardHeader(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(36);
    setCursor(Qt::OpenHandCursor);
    m_shrink = new KeyboardHeaderButton(KbHeaderIcon::zoomOut, QStringLiteral("−"), this);
    m_grow = new KeyboardHeaderButton(KbHeaderIcon::zoomIn, QStringLiteral("+"), this);
    m_hide = new KeyboardHeaderButton(KbHeaderIcon::close, QStringLiteral("Hide"), this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(0);
    row->addStretch(1);
    row->addWidget(m_shrink);
    row->addWidget(m_grow);
    row->addWidget(m_hide);
}

QString KeyboardHeader::title() { return currentLocalizations().keyboardTitle(); }

void KeyboardHeader::paintEvent(QPaintEvent*)
{
    const VkThemeTokens t = vk(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath path;
    path.addRoundedRect(box.adjusted(0, 0, 0, 14), 14, 14);
    QPainterPath clip;
    clip.addRect(box);
    p.fillPath(path.intersected(clip), t.surface2);
    paintDragHandle(p, QRectF(10, (height() - 16) / 2.0, 16, 16), t.ink3);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(t.ink2);
    const double textLeft = 10 + 16 + 6;
    p.drawText(QRectF(textLeft, 0, m_shrink->x() - textLeft, height()),
               Qt::AlignLeft | Qt::AlignVCenter, title());
}

void KeyboardHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_lastGlobal = event->globalPosition();
    Q_EMIT dragStarted();
}

void KeyboardHeader::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_lastGlobal)
        return;
    const QPointF delta = event->globalPosition() - *m_lastGlobal;
    m_lastGlobal = event->globalPosition();
    Q_EMIT dragged(delta);
}

void KeyboardHeader::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_lastGlobal)
        return;
    m_lastGlobal.reset();
    Q_EMIT dragEnded();
}

KeyboardResizeGrip::KeyboardResizeGrip(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(14 + 2 * 4, 14 + 2 * 4);
    setCursor(Qt::SizeFDiagCursor);
}

void KeyboardResizeGrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintSouthEastArrow(p, QRectF(4, 4, 14, 14), vk(this).muted);
}

void KeyboardResizeGrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_lastGlobal = event->globalPosition();
}

void KeyboardResizeGrip::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_lastGlobal)
        return;
    const QPointF delta = event->globalPosition() - *m_lastGlobal;
    m_lastGlobal = event->globalPosition();
    Q_EMIT dragged(delta);
}

void KeyboardResizeGrip::mouseReleaseEvent(QMouseEvent*) { m_lastGlobal.reset(); }

DraggableKeyboard::DraggableKeyboard(std::optional<QPointF> position, QSizeF size, QWidget* editor,
                                     QWidget* parent)
    : QWidget(parent), m_position(position), m_sizeGiven(size), _pos(position), _size(size)
{
    setFocusPolicy(Qt::NoFocus);
    setLayoutDirection(Qt::LeftToRight);
    setAttribute(Qt::WA_TranslucentBackground);
    m_header = new KeyboardHeader(this);
    m_surface = new KeyboardSurface(editor, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_surface, 1);
    m_grip = new KeyboardResizeGrip(this);
    m_grip->raise();

    if (AppTheme::effectsEnabled()) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(36);
        shadow->setOffset(0, 9);
        QColor shade = vk(this).shade;
        shade.setAlpha(102);
        shadow->setColor(shade);
        setGraphicsEffect(shadow);
    }

    m_glide = new QPropertyAnimation(this, "geometry", this);
    m_glide->setEasingCurve(QEasingCurve::OutCubic);

    connect(m_header, &KeyboardHeader::dragStarted, this, [this] { _dragging = true; });
    connect(m_header, &KeyboardHeader::dragged, this, [this](QPointF delta) {
        _pos = _pos.value_or(QPointF()) + delta;
        Q_EMIT moved(*_pos);
        relayout();
    });
    connect(m_header, &KeyboardHeader::dragEnded, this, [this] {
        _dragging = false;
        relayout();
    });
    connect(m_grip, &KeyboardResizeGrip::dragged, this, [this](QPointF delta) {
        _size = clampKeyboardSize(clampKeyboardSize(_size) + QSizeF(delta.x(), delta.y()));
        Q_EMIT resized(_size);
        relayout();
    });
    connect(m_header->growButton(), &QAbstractButton::clicked, this, [this] { _resizeBy(60, 30); });
    connect(m_header->shrinkButton(), &QAbstractButton::clicked, this,
            [this] { _resizeBy(-60, -30); });
    connect(m_header->hideButton(), &QAbstractButton::clicked, this,
            &DraggableKeyboard::hideRequested);
    relayout();
}

void DraggableKeyboard::updateFrom(std::optional<QPointF> position, QSizeF size, QWidget* editor)
{
    if (!_dragging && position && position != m_position && position != _pos)
        _pos = position;
    m_position = position;
    if (size != m_sizeGiven)
        _size = size;
    m_sizeGiven = size;
    m_surface->setEditor(editor);
    relayout();
}

void DraggableKeyboard::_resizeBy(double dw, double dh)
{
    // Clamped after the step too, so the size never leaves its limits.
    _size = clampKeyboardSize(clampKeyboardSize(_size) + QSizeF(dw, dh));
    Q_EMIT resized(_size);
    relayout();
}

void DraggableKeyboard::relayout()
{
    const QWidget* host = parentWidget();
    if (!host)
        return;
    const QSizeF screen = host->size();
    if (!_pos)
        _pos = initialKeyboardPosition(KeyboardScreen{screen, 0, 0}, _size);
    _pos = clampKeyboardToScreen(*_pos, screen, _size);
    const QRect target(QPointF(*_pos).toPoint(), _size.toSize());
    const auto duration = AppTheme::animDuration(220ms);
    m_glide->stop();
    if (_dragging || duration.count() == 0 || !isVisible() || geometry() == target) {
        setGeometry(target);
        return;
    }
    m_glide->setDuration(int(duration.count()));
    m_glide->setStartValue(geometry());
    m_glide->setEndValue(target);
    m_glide->start();
}

void DraggableKeyboard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_grip->move(width() - m_grip->width(), height() - m_grip->height());
}

void DraggableKeyboard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(card, vk(this).surface);
}

} // namespace varnek
