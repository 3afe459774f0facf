#include "features/auth/data/password_recovery_sources.h"

#include <memory>

#include "core/providers/app_providers.h"
#include "core/security/master_reset_service.h"
#include "core/services/device_fingerprint_service.h"
#include "core/utils/whatsapp_link.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"

namespace varnek {
namespace {

QString devicePart(const QString& deviceId)
{
    if (deviceId.isEmpty())
        return {};
    return QStringLiteral("\n\nمعرّف الجهاز: ") + deviceId;
}

QString componentEncoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QCoro::Task<std::optional<QString>> readInstallationIdFrom(std::shared_ptr<Preferences> prefs,
                                                           std::shared_ptr<SecureStore> secrets)
{
    std::optional<QString> key;
    if (secrets) {
        auto reading = secrets->read(PasswordRecoverySources::kRecoveryKeyKey);
        key = co_await std::move(reading);
    }
    // A malformed key is no key: every code is then refused.
    if (!key || !MasterResetService::setRecoveryKey(*key))
        MasterResetService::clearRecoveryKey();
    if (!prefs)
        co_return std::nullopt;
    co_return prefs->getString(PasswordRecoverySources::kInstallationIdKey);
}

} // namespace

const Provider<PasswordRecoverySources> passwordRecoverySourcesProvider(
    QStringLiteral("passwordRecoverySourcesProvider"), [](Ref& ref) {
        const std::shared_ptr<Preferences> prefs = loadedPreferencesOrNull(ref);
        const std::shared_ptr<SecureStore> secrets = ref.watch(secureStoreProvider);
        PasswordRecoverySources sources;
        sources.readDeviceId = [] { return DeviceFingerprintService::getDeviceId(); };
        sources.readInstallationId = [prefs, secrets] {
            return readInstallationIdFrom(prefs, secrets);
        };
        if (prefs) {
            sources.supportWhatsApp =
                prefs->getString(PasswordRecoverySources::kSupportWhatsAppKey).value_or(QString());
            sources.supportEmail =
                prefs->getString(PasswordRecoverySources::kSupportEmailKey).value_or(QString());
        }
        return sources;
    });

QUrl supportWhatsAppLink(const QString& number, const QString& deviceId)
{
    QString digits;
    for (const QChar c : number) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return whatsAppChatLink(digits,
                            QStringLiteral("مرحباً، أحتاج المساعدة في استعادة كلمة مرور الأدمن.")
                                + devicePart(deviceId));
}

QUrl supportMailLink(const QString& address, const QString& deviceId)
{
    const QString subject = QStringLiteral("استعادة كلمة مرور الأدمن");
    const QString body = QStringLiteral("مرحباً،\n\nأحتاج المساعدة في استعادة كلمة مرور الأدمن.")
                         + devicePart(deviceId) + QStringLiteral("\n\nشكراً.");
    const QString text = QStringLiteral("mailto:")
                         + QString::fromLatin1(QUrl::toPercentEncoding(address, "@+"))
                         + QStringLiteral("?subject=") + componentEncoded(subject)
                         + QStringLiteral("&body=") + componentEncoded(body);
    return QUrl::fromEncoded(text.toLatin1(), QUrl::StrictMode);
}

} // namespace varnek
