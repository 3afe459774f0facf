#include "core/boot/tls_trust.h"

#include <QDebug>
#include <QFile>
#include <QList>
#include <QSslCertificate>

namespace varnek {

std::optional<QSslConfiguration> trustAdditionalRoots(const QByteArray& pem, QString* whyNot)
{
    const QList<QSslCertificate> added = QSslCertificate::fromData(pem, QSsl::Pem);
    if (added.isEmpty()) {
        if (whyNot)
            *whyNot = QStringLiteral("no certificate in the text");
        return std::nullopt;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The whole set is spelled out: a list of our own would otherwise stop Qt from loading
    // the system's roots on demand.
    QList<QSslCertificate> roots = configuration.caCertificates();
    for (const QList<QSslCertificate>& more : {QSslConfiguration::systemCaCertificates(), added})
        for (const QSslCertificate& certificate : more)
            if (!roots.contains(certificate))
                roots.append(certificate);
    configuration.setCaCertificates(roots);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return configuration;
}

std::optional<QSslConfiguration> loadVarnekTrustContext()
{
    static bool attempted = false;
    static std::optional<QSslConfiguration> loaded;
    if (attempted)
        return loaded;
    attempted = true;
    QString error;
    QFile file(kBundledRootCertificate);
    if (!file.open(QIODevice::ReadOnly))
        error = file.errorString();
    else
        loaded = trustAdditionalRoots(file.readAll(), &error);
    if (loaded)
        qDebug().noquote() << QStringLiteral("🔐 [TLS] الجذرُ المرفق أُضيف إلى جذور النظام");
    else
        qDebug().noquote() << QStringLiteral("🔐 [TLS] تعذّر إرفاقُ الجذر (") + error
                                  + QStringLiteral(") — يُستعمل متجرُ النظام وحدَه، والتحقّقُ **باقٍ**");
    return loaded;
}

bool installVarnekTrust() { return loadVarnekTrustContext().has_value(); }

} // namespace varnek
