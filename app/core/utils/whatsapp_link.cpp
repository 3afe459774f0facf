#include "core/utils/whatsapp_link.h"

namespace varnek {

QString whatsAppPreparedMessage(const QString& languageCode)
{
    if (languageCode == QLatin1String("ar"))
        return QStringLiteral("مرحباً، أحتاج مساعدة في Varnek");
    if (languageCode == QLatin1String("fr"))
        return QStringLiteral("Bonjour, j'ai besoin d'aide avec Varnek");
    return QStringLiteral("Hello, I need help with Varnek");
}

QString whatsAppTooltip(const QString& languageCode)
{
    if (languageCode == QLatin1String("ar"))
        return QStringLiteral("تواصل عبر WhatsApp");
    if (languageCode == QLatin1String("fr"))
        return QStringLiteral("Contacter via WhatsApp");
    return QStringLiteral("Contact via WhatsApp");
}

QString whatsAppDialNumber(const QString& number)
{
    QString digits = number;
    digits.remove(QLatin1Char('+'));
    digits.remove(QLatin1Char(' '));
    return digits;
}

QUrl whatsAppChatLink(const QString& number, const QString& message)
{
    // Built as encoded bytes and read strictly, so that QUrl keeps every escape as written
    // ("+" in particular would otherwise travel bare and read as a space).
    const QByteArray encoded = QByteArrayLiteral("https://wa.me/")
                               + QUrl::toPercentEncoding(whatsAppDialNumber(number))
                               + QByteArrayLiteral("?text=") + QUrl::toPercentEncoding(message);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

} // namespace varnek
