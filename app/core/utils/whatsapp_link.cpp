#include "core/utils/whatsapp_link.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"

namespace varnek {

QString whatsAppPreparedMessage(const QString& languageCode)
{
    return localizationsForCode(languageCode).supportWhatsAppMessage();
}

QString whatsAppTooltip(const QString& languageCode)
{
    return localizationsForCode(languageCode).supportWhatsAppTooltip();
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
