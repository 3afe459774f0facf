// The bundled root is trusted on top of the system's roots by every HTTP client made
// afterwards; verification stays on. Each case runs in its own process, as the default
// TLS configuration is the process's.
#include <gtest/gtest.h>

#include <QFile>
#include <QSslConfiguration>

#include <chrono>

#include "core/boot/tls_trust.h"
#include "platform/http_client.h"
#include "support/loopback_http_server.h"

namespace varnek {
namespace {

using namespace std::chrono_literals;

// A server's identity and a stranger's that signs nothing the client meets.
struct Identities
{
    std::optional<testing::TlsIdentity> server;
    std::optional<testing::TlsIdentity> stranger;
    QString whyNot;
};

const Identities& identities()
{
    static const Identities made = [] {
        Identities ids;
        ids.server = testing::makeSelfSignedIdentity(&ids.whyNot);
        if (ids.server)
            ids.stranger = testing::makeSelfSignedIdentity(&ids.whyNot);
        return ids;
    }();
    return made;
}

enum class Added { nothing, serverRoot, strangerRoot };

struct TrustCase
{
    const char* name;
    Added added;
    // The client's own extra root, on top of what the process trusts.
    bool clientTrustsStranger;
    bool connects;
};

void PrintTo(const TrustCase& c, std::ostream* os) { *os << c.name; }

class TlsTrustTest : public ::testing::TestWithParam<TrustCase>
{};

TEST_P(TlsTrustTest, AnAddedRootIsTrustedNextToTheSystemsOnly)
{
    const TrustCase& c = GetParam();
    const Identities& ids = identities();
    if (!ids.server || !ids.stranger)
        GTEST_SKIP() << "no TLS identity: " << ids.whyNot.toStdString();
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();

    if (c.added != Added::nothing) {
        const auto& root = c.added == Added::serverRoot ? ids.server : ids.stranger;
        ASSERT_TRUE(trustAdditionalRoots(root->certificate.toPem()));
    }
    const QSslConfiguration after = QSslConfiguration::defaultConfiguration();
    EXPECT_EQ(after.peerVerifyMode(), before.peerVerifyMode());
    for (const QSslCertificate& system : QSslConfiguration::systemCaCertificates())
        ASSERT_TRUE(c.added == Added::nothing || after.caCertificates().contains(system));

    testing::LoopbackHttpServer server(ids.server);
    server.onAny(
        [](const testing::ReceivedRequest&) { return testing::CannedReply::text(200, "ok"); });
    HttpClientOptions options;
    options.transferTimeout = 5s;
    if (c.clientTrustsStranger)
        options.extraCaCertificates = {ids.stranger->certificate};
    HttpClient client(options);
    const HttpResult result = QCoro::waitFor(
        client.get(server.url(QStringLiteral("/")).toString()));
    if (c.connects) {
        EXPECT_TRUE(result.isSuccess());
    } else {
        EXPECT_TRUE(result.isError(HttpError::Kind::Tls));
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TlsTrustTest,
    ::testing::Values(TrustCase{"nothingAdded", Added::nothing, false, false},
                      TrustCase{"serverRootAdded", Added::serverRoot, false, true},
                      TrustCase{"serverRootAddedClientWithItsOwnRoot", Added::serverRoot, true,
                                true},
                      TrustCase{"strangerRootAdded", Added::strangerRoot, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TlsTrustBundleTest, TheBundledRootIsAddedOnceAndTextWithoutACertificateChangesNothing)
{
    const QList<QSslCertificate> before =
        QSslConfiguration::defaultConfiguration().caCertificates();
    QString whyNot;
    EXPECT_FALSE(trustAdditionalRoots("not a certificate", &whyNot));
    EXPECT_FALSE(whyNot.isEmpty());
    EXPECT_EQ(QSslConfiguration::defaultConfiguration().caCertificates(), before);

    QFile bundled(kBundledRootCertificate);
    ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
    const QList<QSslCertificate> root = QSslCertificate::fromData(bundled.readAll(), QSsl::Pem);
    ASSERT_EQ(root.size(), 1);
    EXPECT_EQ(root[0].subjectInfo(QSslCertificate::CommonName), QStringList{"ISRG Root X1"});
    // The same root as the system's own copy, where the system has one.
    QFile system(QStringLiteral("/etc/ssl/certs/ISRG_Root_X1.pem"));
    if (system.open(QIODevice::ReadOnly)) {
        EXPECT_EQ(QSslCertificate::fromData(system.readAll(), QSsl::Pem), root);
    }

    EXPECT_TRUE(installVarnekTrust());
    const std::optional<QSslConfiguration> first = loadVarnekTrustContext();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->caCertificates().contains(root[0]));
    EXPECT_TRUE(QSslConfiguration::defaultConfiguration().caCertificates().contains(root[0]));
    EXPECT_NE(QSslConfiguration::defaultConfiguration().peerVerifyMode(), QSslSocket::VerifyNone);
    EXPECT_EQ(loadVarnekTrustContext()->caCertificates(), first->caCertificates());
}

} // namespace
} // namespace varnek
