#pragma once

// The few pages the router shows on its own: a stand-in for a screen whose feature is not
// built in yet, the page for a missing required argument, the page for a user who may open
// no page, and the frame of the product-edit route.

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace varnek {

// A plain page that names the screen it stands for.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    PlaceholderPage(const QString& pageName, const QString& location, QWidget* parent = nullptr);
    QString pageName() const { return m_pageName; }

private:
    QString m_pageName;
};

// "Missing parameter: <name>" on a light grey page.
class MissingParamPage : public QWidget
{
    Q_OBJECT
public:
    explicit MissingParamPage(const QString& paramName, QWidget* parent = nullptr);
    QString text() const;

private:
    QLabel* m_label;
};

// Tells a signed-in user that they have been given no page, in the app's language, with a
// way to sign out so that someone else can sign in at this till.
class NoAccessPage : public QWidget
{
    Q_OBJECT
public:
    explicit NoAccessPage(std::function<void()> onLogout, QWidget* parent = nullptr);

    static QString titleText(const QString& languageCode);
    static QString messageText(const QString& languageCode);
    static QString logoutText(const QString& languageCode);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTheme();

    QLabel* m_title;
    QLabel* m_message;
    QPushButton* m_logout;
};

// The frame of "/products/edit/:id": the title "تعديل المنتج"; an id that is not a number
// shows "معرّف المنتج غير صالح", otherwise `body` (the product form, built by the catalogue).
class ProductEditRouteWrapper : public QWidget
{
    Q_OBJECT
public:
    ProductEditRouteWrapper(std::optional<qint64> productId, QWidget* body,
                            QWidget* parent = nullptr);
};

} // namespace varnek
