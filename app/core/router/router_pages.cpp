#include "core/router/router_pages.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/theme/vk_theme_tokens.h"

namespace varnek {

namespace {

QFont pixelFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QLabel* centredLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

PlaceholderPage::PlaceholderPage(const QString& pageName, const QString& location, QWidget* parent)
    : QWidget(parent), m_pageName(pageName)
{
    setObjectName(pageName);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    QLabel* name = centredLabel(pageName, this);
    name->setFont(pixelFont(18, QFont::DemiBold));
    layout->addWidget(name);
    QLabel* where = centredLabel(location, this);
    where->setFont(pixelFont(13, QFont::Normal));
    where->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(where);
    layout->addStretch();
}

MissingParamPage::MissingParamPage(const QString& paramName, QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    const VkThemeTokens shell = vk(parent);
    pal.setColor(QPalette::Window, shell.placeholderPage);
    pal.setColor(QPalette::WindowText, shell.placeholderInk);
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    m_label = centredLabel(currentLocalizations().routerMissingParameter(paramName), this);
    m_label->setFont(pixelFont(16, QFont::DemiBold));
    layout->addWidget(m_label);
}

QString MissingParamPage::text() const { return m_label->text(); }

QString NoAccessPage::titleText(const QString& languageCode)
{
    return localizationsForCode(languageCode).routerNoAccessTitle();
}

QString NoAccessPage::messageText(const QString& languageCode)
{
    return localizationsForCode(languageCode).routerNoAccessMessage();
}

QString NoAccessPage::logoutText(const QString& languageCode)
{
    return localizationsForCode(languageCode).routerNoAccessLogout();
}

NoAccessPage::NoAccessPage(std::function<void()> onLogout, QWidget* parent) : QWidget(parent)
{
    const QString lang = currentLanguageCode();
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch();
    m_title = centredLabel(titleText(lang), this);
    m_title->setFont(pixelFont(20, QFont::Bold));
    layout->addWidget(m_title);
    m_message = centredLabel(messageText(lang), this);
    m_message->setFont(pixelFont(14, QFont::Normal));
    layout->addWidget(m_message);
    m_logout = new QPushButton(logoutText(lang), this);
    m_logout->setObjectName(QStringLiteral("noAccessLogout"));
    m_logout->setCursor(Qt::PointingHandCursor);
    if (onLogout)
        connect(m_logout, &QPushButton::clicked, this, [onLogout] { onLogout(); });
    layout->addWidget(m_logout, 0, Qt::AlignHCenter);
    layout->addStretch();
    applyTheme();
}

void NoAccessPage::changeEvent(QEvent* event)
{
    // The theme is the one of wherever the page is shown.
    if (event->type() == QEvent::ParentChange)
        applyTheme();
    QWidget::changeEvent(event);
}

void NoAccessPage::applyTheme()
{
    const VkThemeTokens tokens = vk(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, tokens.bg);
    setPalette(pal);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(tokens.ink.name()));
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(tokens.ink2.name()));
    m_logout->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                       " padding: 10px 22px; font-size: 14px; font-weight: 600; }")
            .arg(tokens.brand.name(), vk(this).onColour.name()));
}

ProductEditRouteWrapper::ProductEditRouteWrapper(std::optional<qint64> productId, QWidget* body,
                                                 QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    QLabel* title = new QLabel(currentLocalizations().routerProductEditTitle(), this);
    title->setFont(pixelFont(18, QFont::DemiBold));
    layout->addWidget(title);
    if (!productId || !body) {
        layout->addWidget(centredLabel(currentLocalizations().routerProductEditInvalidId(), this), 1);
        delete body;
        return;
    }
    body->setParent(this);
    body->setMaximumSize(720, 850);
    layout->addWidget(body, 1, Qt::AlignCenter);
}

} // namespace varnek
