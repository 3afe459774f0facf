#include "core/theme/sign_in_roles.h"

#include <QStyle>
#include <QWidget>

#include <cmath>

#include "core/theme/vk_theme_tokens.h"

namespace varnek {

QString signInRoleName(SignInRole role)
{
    switch (role) {
    case SignInRole::link: return QStringLiteral("link");
    case SignInRole::hint: return QStringLiteral("hint");
    case SignInRole::hintPill: return QStringLiteral("hintPill");
    case SignInRole::field: return QStringLiteral("field");
    case SignInRole::bare: return QStringLiteral("bare");
    case SignInRole::passwordBox: return QStringLiteral("passwordBox");
    case SignInRole::passwordBoxRefused: return QStringLiteral("passwordBoxRefused");
    case SignInRole::frameButton: return QStringLiteral("frameButton");
    case SignInRole::windowButton: return QStringLiteral("windowButton");
    case SignInRole::closeButton: return QStringLiteral("closeButton");
    case SignInRole::storeName: return QStringLiteral("storeName");
    case SignInRole::lockField: return QStringLiteral("lockField");
    case SignInRole::lockOutlined: return QStringLiteral("lockOutlined");
    case SignInRole::lockLink: return QStringLiteral("lockLink");
    case SignInRole::lockScrim: return QStringLiteral("lockScrim");
    case SignInRole::badgeLink: return QStringLiteral("badgeLink");
    case SignInRole::badgeMain: return QStringLiteral("badgeMain");
    case SignInRole::deviceIdBox: return QStringLiteral("deviceIdBox");
    }
    return {};
}

namespace {

void setRoleProperty(QWidget* widget, const char* property, const QString& value)
{
    if (widget->property(property).toString() == value)
        return;
    widget->setProperty(property, value);
    // The sheet's rules for a widget are kept once looked up (a line edit looks up its mask
    // character as it is made): polishing again drops them, so the new role is read.
    if (widget->style()) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}

} // namespace

void setSignInRole(QWidget* widget, SignInRole role)
{
    setRoleProperty(widget, "signIn", signInRoleName(role));
}

void setOnBrandInk(QWidget* widget, OnBrand use)
{
    setRoleProperty(widget, "onBrand", QString::number(int(use)));
}

QString signInSheetColour(const QColor& c)
{
    const int alpha = int(std::floor(c.alphaF() * 255 + 1e-6));
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QColor lockInputColour(const VkSignInTokens& tokens, OnBrand use)
{
    const QColor ink = tokens.onBrandAt(use);
    const QColor under = tokens.lockBackdrop;
    const double a = ink.alphaF();
    const auto mix = [a](double over, double below) { return float(over * a + below * (1 - a)); };
    return QColor::fromRgbF(mix(ink.redF(), under.redF()), mix(ink.greenF(), under.greenF()),
                            mix(ink.blueF(), under.blueF()));
}

QString signInStyleSheet(const VkThemeTokens& t)
{
    const VkSignInTokens& s = t.signIn;
    const auto on = [&s](OnBrand use) { return signInSheetColour(s.onBrandAt(use)); };
    const auto role = [](SignInRole r) { return signInRoleName(r); };
    QString sheet;
    for (int use = 0; use <= int(OnBrand::disabledKeyFill); ++use)
        sheet +=
            QStringLiteral("*[onBrand=\"%1\"] { color: %2; }\n").arg(use).arg(on(OnBrand(use)));
    sheet += QStringLiteral("QToolButton[signIn=\"%1\"] { color: %2; border: none; padding: 4px "
                            "8px; font-size: 13px; font-weight: 600; background: transparent; }\n"
                            "QToolButton[signIn=\"%1\"]:hover { color: %3; }\n")
                 .arg(role(SignInRole::link), on(OnBrand::link), on(OnBrand::text));
    for (const auto& [r, radius] : {std::pair{SignInRole::hint, 14}, {SignInRole::hintPill, 21}})
        sheet += QStringLiteral("QWidget[signIn=\"%1\"] { background: %2; border: 1px solid %3; "
                                "border-radius: %4px; }\n")
                     .arg(role(r), on(OnBrand::glassFill), on(OnBrand::hintBorder))
                     .arg(radius);
    sheet += QStringLiteral("QLineEdit[signIn=\"%1\"] { background: transparent; border: none; "
                            "color: %2; font-size: 16px; lineedit-password-character: 8226; }\n")
                 .arg(role(SignInRole::field), on(OnBrand::text));
    sheet += QStringLiteral(
                 "QToolButton[signIn=\"%1\"] { border: none; background: transparent; }\n")
                 .arg(role(SignInRole::bare));
    for (const auto& [r, edge] : {std::pair{SignInRole::passwordBox, on(OnBrand::boxBorder)},
                                  {SignInRole::passwordBoxRefused, signInSheetColour(s.refusal)}})
        sheet += QStringLiteral("QWidget[signIn=\"%1\"] { background: %2; border: 1.5px solid %3; "
                                "border-radius: 14px; }\n")
                     .arg(role(r), on(OnBrand::glassFill), edge);
    sheet += QStringLiteral(
                 "QToolButton[signIn=\"%1\"] { border: none; border-radius: 20px; "
                 "background: transparent; }\n"
                 "QToolButton[signIn=\"%1\"]:hover { background: %2; }\n"
                 "QToolButton[signIn=\"%1\"]::menu-indicator { image: none; width: 0; }\n")
                 .arg(role(SignInRole::frameButton), on(OnBrand::hover));
    for (const auto& [r, fill] : {std::pair{SignInRole::windowButton, on(OnBrand::hover)},
                                  {SignInRole::closeButton, signInSheetColour(s.closeHover)}})
        sheet += QStringLiteral("QToolButton[signIn=\"%1\"] { border: none; border-radius: 8px; "
                                "background: transparent; }\n"
                                "QToolButton[signIn=\"%1\"]:hover { background: %2; }\n")
                     .arg(role(r), fill);
    sheet += QStringLiteral("QLabel[signIn=\"%1\"] { background: %2; border: 1px solid %3; "
                            "border-radius: 15px; padding: 5px 16px; }\n")
                 .arg(role(SignInRole::storeName), on(OnBrand::nameFill), on(OnBrand::nameBorder));
    sheet += QStringLiteral("QWidget[signIn=\"%1\"] { background: %2; border: 1px solid %3; "
                            "border-radius: 12px; }\n")
                 .arg(role(SignInRole::lockField),
                      signInSheetColour(lockInputColour(s, OnBrand::lockFill)),
                      on(OnBrand::fieldBorder));
    sheet += QStringLiteral(
                 "QPushButton[signIn=\"%1\"] { color: %2; background: transparent; "
                 "border: 1px solid %3; border-radius: 12px; padding: 10px 16px; "
                 "font-weight: 600; }\n"
                 "QPushButton[signIn=\"%1\"]:hover { background: %4; }\n"
                 "QPushButton[signIn=\"%1\"]:disabled { color: %5; border-color: %6; }\n")
                 .arg(role(SignInRole::lockOutlined), on(OnBrand::text), on(OnBrand::outline),
                      on(OnBrand::keyFill), on(OnBrand::disabledLabel), on(OnBrand::pillBorder));
    sheet += QStringLiteral("QPushButton[signIn=\"%1\"] { color: %2; background: transparent; "
                            "border: none; padding: 8px 12px; }\n"
                            "QPushButton[signIn=\"%1\"]:hover { color: %3; }\n"
                            "QPushButton[signIn=\"%1\"]:disabled { color: %4; }\n")
                 .arg(role(SignInRole::lockLink), on(OnBrand::body), on(OnBrand::text),
                      on(OnBrand::disabled));
    sheet += QStringLiteral("QWidget[signIn=\"%1\"] { background: %2; }\n")
                 .arg(role(SignInRole::lockScrim), signInSheetColour(s.lockScrim));
    sheet += QStringLiteral("QPushButton[signIn=\"%1\"] { background: transparent; color: %2; "
                            "border: none; padding: 8px 12px; font-weight: 600; }\n"
                            "QPushButton[signIn=\"%1\"]:hover { background: %3; border-radius: "
                            "10px; }\n")
                 .arg(role(SignInRole::badgeLink), signInSheetColour(s.badgeLink),
                      signInSheetColour(s.badgeLinkHover));
    sheet += QStringLiteral("QPushButton[signIn=\"%1\"] { background: %2; color: %3; border: none; "
                            "border-radius: 10px; padding: 8px 20px; font-weight: bold; }\n")
                 .arg(role(SignInRole::badgeMain), signInSheetColour(s.accent), on(OnBrand::text));
    sheet += QStringLiteral("QPushButton[signIn=\"%1\"] { background: %2; border: 1px solid %3; "
                            "border-radius: 10px; }\n")
                 .arg(role(SignInRole::deviceIdBox), signInSheetColour(t.surface2),
                      signInSheetColour(t.border));
    return sheet;
}

} // namespace varnek
