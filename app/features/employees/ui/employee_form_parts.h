#pragma once

// The building blocks of the employee form: an on/off switch, a wrapping row of chips,
// section headings, the PIN-or-password toggle and the pages picker.

#include <QAbstractButton>
#include <QLayout>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "core/auth/permission_catalog.h"

class QLabel;

namespace varnek {

// An on/off switch drawn as a rounded track with a knob; checkable.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {44, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Lays its items out in rows, wrapping to the next row when one is full; follows the
// reading direction of the widget it manages.
class ChipFlowLayout : public QLayout
{
public:
    explicit ChipFlowLayout(QWidget* parent = nullptr, int spacing = 8);
    ~ChipFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_gap;
};

// An icon and a title at the head of each section of the form.
class FormSectionHeader : public QWidget
{
    Q_OBJECT
public:
    FormSectionHeader(QStringView icon, const QString& title, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_title; }

private:
    QLabel* m_title;
};

// One half of the login mode toggle: label, icon and whether it is the current mode.
class LoginModeSegment : public QAbstractButton
{
    Q_OBJECT
public:
    LoginModeSegment(const QString& label, QStringView icon, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    bool m_selected = false;
};

// PIN or password: the segment of the current mode is highlighted; tapping one hands
// "pin" or "password" to the action.
class LoginModeToggle : public QWidget
{
    Q_OBJECT
public:
    LoginModeToggle(const QString& mode, std::function<void(QString)> onChanged,
                    QWidget* parent = nullptr);
    void setMode(const QString& mode);
    LoginModeSegment* pinSegment() const { return m_pin; }
    LoginModeSegment* passwordSegment() const { return m_password; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LoginModeSegment* m_pin;
    LoginModeSegment* m_password;
};

// One page of the picker: its icon and label, highlighted while selected.
class PageChip : public QAbstractButton
{
    Q_OBJECT
public:
    PageChip(const PageDef& page, const QString& languageCode, bool selected,
             QWidget* parent = nullptr);
    const QString& key() const { return m_key; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_key;
    QString m_icon;
    bool m_selected;
};

// Every page group that has pages, each with a heading and one chip per page; tapping a
// chip hands its key to the action.
class PagesPicker : public QWidget
{
    Q_OBJECT
public:
    PagesPicker(const QStringList& selected, std::function<void(QString)> onToggle,
                QWidget* parent = nullptr);
    void setSelected(const QStringList& selected);
    QList<PageChip*> chips() const { return m_chips; }

private:
    QList<PageChip*> m_chips;
};

QStringView iconForGroup(PageGroup group);

} // namespace varnek
