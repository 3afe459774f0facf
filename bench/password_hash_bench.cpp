// One password check at the stored count of 120,000 PBKDF2-HMAC-SHA256 rounds: what a
// login costs on the worker pool. Goal: under 100 ms. The Qt digestor is measured beside
// it because it was the other candidate.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>

#include "core/security/password_hasher.h"

namespace {

void BM_VerifyPassword(benchmark::State& state)
{
    const QString stored = varnek::PasswordHasher::hashPbkdf2(QStringLiteral("correct horse"));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            varnek::PasswordHasher::verify(QStringLiteral("correct horse"), stored, std::nullopt));
}
BENCHMARK(BM_VerifyPassword)->Unit(benchmark::kMillisecond);

void BM_QtDigestorSameWork(benchmark::State& state)
{
    const QByteArray salt = QByteArrayLiteral("0123456789abcdef");
    for (auto _ : state)
        benchmark::DoNotOptimize(QPasswordDigestor::deriveKeyPbkdf2(
            QCryptographicHash::Sha256, "correct horse", salt, 120000, 32));
}
BENCHMARK(BM_QtDigestorSameWork)->Unit(benchmark::kMillisecond);

} // namespace
