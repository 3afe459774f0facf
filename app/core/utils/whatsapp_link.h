#pragma once

// The WhatsApp click-to-chat link of the support button and its texts.

#include <QString>
#include <QUrl>

namespace varnek {

// The message the chat opens with, by UI language ("ar", "fr", anything else English).
QString whatsAppPreparedMessage(const QString& languageCode);
// The support button's tooltip, by UI language.
QString whatsAppTooltip(const QString& languageCode);

// The number without any "+" or space.
QString whatsAppDialNumber(const QString& number);

// "https://wa.me/<number>?text=<message>", the number cleaned as above and the message
// percent-encoded as UTF-8 (everything but letters, digits and "-._~").
QUrl whatsAppChatLink(const QString& number, const QString& message);

} // namespace varnek
