#pragma once

// Where the recovery dialogs get what belongs to this installation: the device ID shown to
// support, the installation identifier and recovery key support computes codes with, and
// support's WhatsApp number and e-mail address. None of them is built into the program:
// the identifier and the contacts are settings, the key lives in the secrets store.

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "platform/provider_container.h"

namespace varnek {

struct PasswordRecoverySources
{
    static inline const QString kInstallationIdKey = QStringLiteral(
        "vnk_recovery_installation_id_v1");
    static inline const QString kSupportWhatsAppKey = QStringLiteral("vnk_support_whatsapp_v1");
    static inline const QString kSupportEmailKey = QStringLiteral("vnk_support_email_v1");
    // In the secrets store, never in the preferences file.
    static inline const QString kRecoveryKeyKey = QStringLiteral("vnk_recovery_key_v1");

    // The machine's identifier; may fail.
    std::function<QCoro::Task<QString>()> readDeviceId;
    // The installation identifier, none when it is not set. Also loads the installation's
    // recovery key into MasterResetService (no key leaves every code refused).
    std::function<QCoro::Task<std::optional<QString>>()> readInstallationId;
    // Empty when not set: the channel is then not offered.
    QString supportWhatsApp;
    QString supportEmail;
};

// Defaults: the device fingerprint service, the preferences and the secrets store.
extern const Provider<PasswordRecoverySources> passwordRecoverySourcesProvider;

// The support links, their texts in Arabic as support reads them; `deviceId` empty leaves
// the device line out.
QUrl supportWhatsAppLink(const QString& number, const QString& deviceId);
QUrl supportMailLink(const QString& address, const QString& deviceId);

} // namespace varnek
