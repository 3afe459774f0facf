#pragma once

// The root certificate the app's own services are signed under travels with the program
// and is trusted on top of the system's roots, for every HTTPS client made afterwards.
// It only adds a root: certificate verification stays on and the system's roots stay.

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>

#include <optional>

namespace varnek {

inline const QString kBundledRootCertificate = QStringLiteral(":/certs/isrg_root_x1.pem");

// Adds the certificates of `pem` to the process's default TLS configuration, which every
// HTTP client made from then on starts from, next to the system's roots. Nothing, with the
// reason in `whyNot`, when the text holds no certificate; the configuration is then as it
// was.
std::optional<QSslConfiguration> trustAdditionalRoots(const QByteArray& pem,
                                                      QString* whyNot = nullptr);

// The bundled root added to the default configuration. One attempt per process: a later
// call gives what the first gave, and after a failure nothing (the system's roots alone).
std::optional<QSslConfiguration> loadVarnekTrustContext();

// True when the bundled root is now trusted by the HTTP clients made from then on.
bool installVarnekTrust();

} // namespace varnek
