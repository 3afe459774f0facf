#include "features/employees/domain/permission_pages.h"

#include <QSet>

namespace varnek {

const QStringList& PermissionPages::fullAccessKeys()
{
    static const QStringList keys{
        QStringLiteral("cash_register"),   QStringLiteral("products"),  QStringLiteral("customers"),
        QStringLiteral("debts"),           QStringLiteral("suppliers"), QStringLiteral("orders"),
        QStringLiteral("invoices"),        QStringLiteral("reports"),   QStringLiteral("inventory"),
        QStringLiteral("inventory_count"), QStringLiteral("wallet"),    QStringLiteral("barcode"),
        QStringLiteral("coach"),           QStringLiteral("employees"), QStringLiteral("settings"),
    };
    return keys;
}

QStringList PermissionPages::parse(const QString& text)
{
    if (text.trimmed().toLower() == QStringLiteral("all"))
        return fullAccessKeys();
    QStringList keys;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString key = piece.trimmed();
        if (!key.isEmpty() && !keys.contains(key))
            keys.append(key);
    }
    return keys;
}

QString PermissionPages::format(const QStringList& keys)
{
    if (keys.contains(QStringLiteral("all")))
        return QStringLiteral("all");
    const QSet<QString> given(keys.begin(), keys.end());
    const QStringList& full = fullAccessKeys();
    if (given == QSet<QString>(full.begin(), full.end()))
        return QStringLiteral("all");
    QStringList unique;
    for (const QString& key : keys)
        if (!unique.contains(key))
            unique.append(key);
    return unique.join(QLatin1Char(','));
}

} // namespace varnek
