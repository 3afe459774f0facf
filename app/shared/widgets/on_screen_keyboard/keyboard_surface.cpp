#include "shared/widgets/on_screen_keyboard/keyboard_surface.h"

#include "core/theme/vk_theme_tokens.h"
#include "shared/widgets/on_screen_keyboard/text_input_access.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace varnek {

namespace {

// The toolkit's long-press delay, after which a held backspace empties the field.
constexpr int kLongPressMs = 500;

QColor withAlpha(QColor colour, double opacity)
{
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

} // namespace

KeyboardSurface::KeyboardSurface(QWidget* editor, QWidget* parent)
    : QWidget(parent), m_editor(editor)
{
    setFocusPolicy(Qt::NoFocus);
    setLayoutDirection(Qt::LeftToRight);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        if (!m_pressed.valid())
            return;
        const QList<KbRow> all = rows();
        if (all.value(m_pressed.row).value(m_pressed.index).action == KbKeyAction::backspace) {
            m_longPressFired = true;
            _clearAll();
        }
    });
    _syncWithActiveEditor(editor);
}

void KeyboardSurface::setEditor(QWidget* editor)
{
    if (editor == m_editor)
        return;
    m_editor = editor;
    _syncWithActiveEditor(editor);
}

void KeyboardSurface::_syncWithActiveEditor(QWidget* editor)
{
    if (!editor)
        return;
    if (fieldKindOf(editor) == KeyFieldKind::numeric)
        _layout = KbLayout::numbers;
    else if (_layout == KbLayout::numbers)
        _layout = KbLayout::letters;
    update();
}

QWidget* KeyboardSurface::_currentEdit() const
{
    if (m_editor)
        return m_editor;
    return textInputAround(QApplication::focusWidget());
}

void KeyboardSurface::_insert(const QString& s)
{
    QWidget* target = _currentEdit();
    if (!target)
        return;
    applyKeyEdit(target, keyInsert(currentValue(target), s, fieldKindOf(target)));
    if (_shift) {
        _shift = false;
        update();
    }
}

void KeyboardSurface::_backspace()
{
    QWidget* target = _currentEdit();
    if (!target)
        return;
    if (const auto edit = keyBackspace(currentValue(target)))
        applyKeyEdit(target, *edit);
}

void KeyboardSurface::_clearAll()
{
    if (QWidget* target = _currentEdit())
        clearInput(target);
}

void KeyboardSurface::_enter()
{
    QWidget* target = _currentEdit();
    if (!target)
        return;
    submitInput(target);
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
}

void KeyboardSurface::tap(const KbKeySpec& key)
{
    switch (key.action) {
    case KbKeyAction::character: _insert(key.text); return;
    case KbKeyAction::backspace: _backspace(); return;
    case KbKeyAction::enter: _enter(); return;
    case KbKeyAction::shift: _shift = !_shift; break;
    case KbKeyAction::toNumbers: _layout = KbLayout::numbers; break;
    case KbKeyAction::toLetters: _layout = KbLayout::letters; break;
    case KbKeyAction::toArabic: _script = KbScript::arabic; break;
    case KbKeyAction::toLatin: _script = KbScript::latin; break;
    }
    update();
}

QList<QList<QRectF>> KeyboardSurface::keyRects() const
{
    const QRectF area = QRectF(rect()).adjusted(6, 6, -6, -6);
    const QList<KbRow> all = rows();
    const double rowHeight = area.height() / double(all.size());
    QList<QList<QRectF>> result;
    for (int r = 0; r < all.size(); ++r) {
        const QRectF row(area.left(), area.top() + r * rowHeight + 2, area.width(), rowHeight - 4);
        int total = 0;
        for (const KbKeySpec& key : all[r])
            total += key.flex;
        QList<QRectF> keys;
        double x = row.left();
        for (const KbKeySpec& key : all[r]) {
            const double w = row.width() * key.flex / double(total);
            keys.append(QRectF(x, row.top(), w, row.height()).adjusted(2, 2, -2, -2));
            x += w;
        }
        result.append(keys);
    }
    return result;
}

QRect KeyboardSurface::keyRect(int row, int index) const
{
    return keyRects().value(row).value(index).toRect();
}

KeyboardSurface::KeyHit KeyboardSurface::keyAt(QPointF point) const
{
    const auto rects = keyRects();
    for (int r = 0; r < rects.size(); ++r)
        for (int i = 0; i < rects[r].size(); ++i)
            if (rects[r][i].contains(point))
                return KeyHit{r, i};
    return {};
}

void KeyboardSurface::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton ? keyAt(event->position()) : KeyHit{};
    m_longPressFired = false;
    if (m_pressed.valid())
        m_longPress.start();
    update();
    event->accept();
}

void KeyboardSurface::mouseReleaseEvent(QMouseEvent* event)
{
    const KeyHit pressed = m_pressed;
    m_pressed = {};
    m_longPress.stop();
    update();
    event->accept();
    if (!pressed.valid() || m_longPressFired || !(keyAt(event->position()) == pressed))
        return;
    tap(rows().value(pressed.row).value(pressed.index));
}

void KeyboardSurface::paintEvent(QPaintEvent*)
{
    const VkThemeTokens t = vk(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QList<KbRow> all = rows();
    const auto rects = keyRects();
    QFont keyFont = font();
    keyFont.setPixelSize(16);
    keyFont.setWeight(QFont::DemiBold);
    QFont specialFont = font();
    specialFont.setPixelSize(13);
    specialFont.setWeight(QFont::Bold);
    for (int r = 0; r < all.size(); ++r) {
        for (int i = 0; i < all[r].size(); ++i) {
            const KbKeySpec& key = all[r][i];
            const QRectF box = rects[r][i].adjusted(0.5, 0.5, -0.5, -0.5);
            QColor fill = t.surface;
            QColor border = t.border;
            QColor ink = t.ink;
            if (key.special) {
                fill = key.highlighted ? withAlpha(t.brand, 0.15) : t.surface2;
                border = key.highlighted ? withAlpha(t.brand, 0.40) : t.border;
                ink = key.highlighted ? t.brand : t.ink2;
            }
            QPainterPath path;
            path.addRoundedRect(box, 8, 8);
            p.fillPath(path, fill);
            if (m_pressed == KeyHit{r, i})
                p.fillPath(path, withAlpha(t.ink, 0.12));
            p.setPen(QPen(border, 1));
            p.drawPath(path);
            p.setPen(ink);
            p.setFont(key.special ? specialFont : keyFont);
            p.drawText(rects[r][i], Qt::AlignCenter, key.label);
        }
    }
}

} // namespace varnek
