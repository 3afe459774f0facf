#include "core/security/password_hasher.h"

#include <QCryptographicHash>
#include <QFuture>
#include <QMutex>
#include <QRandomGenerator>
#include <QStringList>

#include <qcoro/qcorofuture.h>

#include <openssl/evp.h>

#include "core/services/background_work.h"

namespace varnek {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

QMutex& pinPrefixMutex()
{
    static QMutex mutex;
    return mutex;
}

QString& pinPrefixValue()
{
    static QString value = PasswordHasher::kDefaultPinPrefix;
    return value;
}

QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool isHexDigest(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
              || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

} // namespace

QByteArray PasswordHasher::pbkdf2(const QByteArray& password, const QByteArray& salt,
                                  int iterations, int keyLength)
{
    QByteArray key(keyLength, Qt::Uninitialized);
    // OpenSSL keeps the HMAC key schedule between rounds; Qt's digestor re-keys each round
    // and is several times slower at 120,000 rounds.
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     int(salt.size()), iterations, EVP_sha256(), keyLength,
                                     reinterpret_cast<unsigned char*>(key.data()));
    if (ok != 1)
        return {};
    return key;
}

bool PasswordHasher::constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool PasswordHasher::constantTimeEquals(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    char16_t diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= char16_t(a[i].unicode() ^ b[i].unicode());
    return diff == 0;
}

QByteArray PasswordHasher::_pbkdf2(int iterations, const QString& password, const QByteArray& salt)
{
    return pbkdf2(password.toUtf8(), salt, iterations, kKeyBytes);
}

QByteArray PasswordHasher::_randomBytes()
{
    QByteArray bytes(kSaltBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

QString PasswordHasher::_encodePbkdf2(const QString& secret)
{
    const QByteArray salt = _randomBytes();
    const QByteArray key = _pbkdf2(kIterations, secret, salt);
    return kScheme + QLatin1Char('$') + QString::number(kIterations) + QLatin1Char('$')
           + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$')
           + QString::fromLatin1(key.toBase64());
}

bool PasswordHasher::_verifyPbkdf2(const QString& password, const QString& stored)
{
    const QStringList fields = stored.split(QLatin1Char('$'));
    if (fields.size() != 4 || fields[0] != kScheme)
        return false;
    bool isNumber = false;
    const qint64 iterations = fields[1].toLongLong(&isNumber);
    // A row synced from elsewhere decides the cost of this check: keep it bounded.
    if (!isNumber || iterations < minIterations || iterations > maxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(fields[2].toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(fields[3].toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !key || key.decoded.size() != kKeyBytes)
        return false;
    const QByteArray derived = _pbkdf2(int(iterations), password, salt.decoded);
    return constantTimeEquals(derived, key.decoded);
}

QString PasswordHasher::hashPbkdf2(const QString& password) { return _encodePbkdf2(password); }

bool PasswordHasher::verify(const QString& password, const QString& stored,
                            const std::optional<QString>& salt)
{
    if (stored.isEmpty())
        return false;
    if (stored.startsWith(kPrefix))
        return _verifyPbkdf2(password, stored);
    const QString computed = (salt && !salt->isEmpty())
                                 ? sha256Hex(*salt + QLatin1Char(':') + password)
                                 : sha256Hex(password);
    return constantTimeEquals(computed, stored);
}

bool PasswordHasher::needsUpgrade(const QString& stored)
{
    return !stored.isEmpty() && !stored.startsWith(kPrefix);
}

QString PasswordHasher::_legacyPinDigest(const QString& pin)
{
    return sha256Hex(pinPrefix() + pin);
}

QString PasswordHasher::hashPin(const QString& pin) { return _encodePbkdf2(pin); }

bool PasswordHasher::verifyPin(const QString& pin, const QString& stored)
{
    if (stored.startsWith(kPrefix))
        return _verifyPbkdf2(pin, stored);
    const QString computed = _legacyPinDigest(pin);
    if (computed.size() != stored.size())
        return false;
    return constantTimeEquals(computed, stored);
}

bool PasswordHasher::pinNeedsUpgrade(const QString& stored) { return isHexDigest(stored); }

QString PasswordHasher::pinPrefix()
{
    QMutexLocker lock(&pinPrefixMutex());
    return pinPrefixValue();
}

void PasswordHasher::setPinPrefix(const QString& prefix)
{
    QMutexLocker lock(&pinPrefixMutex());
    pinPrefixValue() = prefix;
}

QCoro::Task<QString> PasswordHasher::hashPbkdf2Async(QString password)
{
    auto work = [password] { return hashPbkdf2(password); };
    QFuture<QString> future = runInBackground<QString>(std::move(work));
    co_return co_await future;
}

QCoro::Task<bool> PasswordHasher::verifyAsync(QString password, QString stored,
                                              std::optional<QString> salt)
{
    auto work = [password, stored, salt] { return verify(password, stored, salt); };
    QFuture<bool> future = runInBackground<bool>(std::move(work));
    co_return co_await future;
}

QCoro::Task<QString> PasswordHasher::hashPinAsync(QString pin)
{
    auto work = [pin] { return hashPin(pin); };
    QFuture<QString> future = runInBackground<QString>(std::move(work));
    co_return co_await future;
}

QCoro::Task<bool> PasswordHasher::verifyPinAsync(QString pin, QString stored)
{
    auto work = [pin, stored] { return verifyPin(pin, stored); };
    QFuture<bool> future = runInBackground<bool>(std::move(work));
    co_return co_await future;
}

} // namespace varnek
