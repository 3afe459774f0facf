#include "core/ui/on_screen_keyboard/keyboard_layouts.h"

#include <QStringList>

namespace varnek {

namespace {

KbRow characterRow(const QStringList& keys)
{
    KbRow row;
    for (const QString& key : keys)
        row.append(KbKeySpec{KbKeyAction::character, key, key, 1, false, false});
    return row;
}

KbKeySpec special(KbKeyAction action, const QString& label, int flex, bool highlighted = false)
{
    return KbKeySpec{action, label, QString(), flex, true, highlighted};
}

KbKeySpec specialCharacter(const QString& label, const QString& text, int flex)
{
    return KbKeySpec{KbKeyAction::character, label, text, flex, true, false};
}

KbKeySpec backspaceKey() { return special(KbKeyAction::backspace, QStringLiteral("⌫"), 2); }
KbKeySpec enterKey() { return special(KbKeyAction::enter, QStringLiteral("↵"), 2); }

QList<KbRow> arabicRows()
{
    KbRow third = characterRow({QStringLiteral("ئ"), QStringLiteral("ء"), QStringLiteral("ؤ"),
                                QStringLiteral("ر"), QStringLiteral("لا"), QStringLiteral("ى"),
                                QStringLiteral("ة"), QStringLiteral("و"), QStringLiteral("ز"),
                                QStringLiteral("ظ")});
    third.append(backspaceKey());
    return {
        characterRow({QStringLiteral("ض"), QStringLiteral("ص"), QStringLiteral("ث"),
                      QStringLiteral("ق"), QStringLiteral("ف"), QStringLiteral("غ"),
                      QStringLiteral("ع"), QStringLiteral("ه"), QStringLiteral("خ"),
                      QStringLiteral("ح"), QStringLiteral("ج"), QStringLiteral("د")}),
        characterRow({QStringLiteral("ش"), QStringLiteral("س"), QStringLiteral("ي"),
                      QStringLiteral("ب"), QStringLiteral("ل"), QStringLiteral("ا"),
                      QStringLiteral("ت"), QStringLiteral("ن"), QStringLiteral("م"),
                      QStringLiteral("ك"), QStringLiteral("ط")}),
        third,
        {special(KbKeyAction::toNumbers, QStringLiteral("123"), 2),
         special(KbKeyAction::toLatin, QStringLiteral("FR"), 2, true),
         specialCharacter(QStringLiteral("Space"), QStringLiteral(" "), 5),
         specialCharacter(QStringLiteral("،"), QStringLiteral("،"), 1), enterKey()},
    };
}

QList<KbRow> latinRows(bool shift)
{
    auto letters = [shift](const QString& keys) {
        QStringList list;
        for (QChar c : keys)
            list.append(shift ? QString(c).toUpper() : QString(c));
        return characterRow(list);
    };
    KbRow third;
    third.append(
        special(KbKeyAction::shift, shift ? QStringLiteral("⇧") : QStringLiteral("⇪"), 2, shift));
    third.append(letters(QStringLiteral("zxcvbnm")));
    third.append(backspaceKey());
    return {
        letters(QStringLiteral("qwertyuiop")),
        letters(QStringLiteral("asdfghjkl")),
        third,
        {special(KbKeyAction::toNumbers, QStringLiteral("123"), 2),
         special(KbKeyAction::toArabic, QStringLiteral("ع"), 2),
         specialCharacter(QStringLiteral("Space"), QStringLiteral(" "), 5),
         specialCharacter(QStringLiteral("."), QStringLiteral("."), 1), enterKey()},
    };
}

QList<KbRow> numberRows()
{
    KbRow third = characterRow({QStringLiteral("."), QStringLiteral(","), QStringLiteral("?"),
                                QStringLiteral("!"), QStringLiteral("'")});
    third.append(backspaceKey());
    return {
        characterRow({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                      QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                      QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                      QStringLiteral("0")}),
        characterRow({QStringLiteral("-"), QStringLiteral("/"), QStringLiteral(":"),
                      QStringLiteral(";"), QStringLiteral("("), QStringLiteral(")"),
                      QStringLiteral("$"), QStringLiteral("&"), QStringLiteral("@"),
                      QStringLiteral("\"")}),
        third,
        {special(KbKeyAction::toLetters, QStringLiteral("ABC"), 2),
         specialCharacter(QStringLiteral("Space"), QStringLiteral(" "), 6), enterKey()},
    };
}

} // namespace

QList<KbRow> keyboardRows(KbLayout layout, KbScript script, bool shift)
{
    if (layout == KbLayout::numbers)
        return numberRows();
    return script == KbScript::arabic ? arabicRows() : latinRows(shift);
}

} // namespace varnek
