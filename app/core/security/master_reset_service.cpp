#include "core/security/master_reset_service.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <optional>

#include "core/security/password_hasher.h"
#include "platform/clock.h"

namespace varnek {
namespace {

// Neither a letter nor a digit, so no part can run into the next; the issuing side uses it too.
constexpr QChar kSeparator = u'|';
constexpr int kMacBytesUsed = 8;
constexpr qint64 kDaySeconds = 86400;

// Process-wide: one key per installation, read from the secrets store when it is needed.
std::optional<QByteArray> g_recoveryKey;

bool isKeyCharacter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
           || c == u'-' || c == u'_';
}

} // namespace

bool MasterResetService::setRecoveryKey(const QString& key)
{
    g_recoveryKey.reset();
    if (key.size() != kKeyLength)
        return false;
    for (const QChar c : key) {
        if (!isKeyCharacter(c))
            return false;
    }
    g_recoveryKey = key.toUtf8();
    return true;
}

void MasterResetService::clearRecoveryKey() { g_recoveryKey.reset(); }

bool MasterResetService::hasRecoveryKey() { return g_recoveryKey.has_value(); }

QString MasterResetService::generateCode(const QDateTime& time, const QString& deviceId,
                                         const QString& installationId)
{
    if (!g_recoveryKey)
        return {};
    const QByteArray mac = QMessageAuthenticationCode::hash(
        _normalize(deviceId, installationId, time), *g_recoveryKey, QCryptographicHash::Sha256);
    return _groupCode(_toBase32(mac.left(kMacBytesUsed)).left(kCodeSymbols));
}

bool MasterResetService::verifyCode(const QString& deviceId, const QString& installationId,
                                    const QString& input)
{
    if (deviceId.isEmpty() || installationId.isEmpty() || input.isEmpty() || !g_recoveryKey)
        return false;
    const QString typed = _cleanInput(input);
    if (typed.size() != kCodeSymbols)
        return false;
    const QDateTime now = Clock::current().now().toUTC();
    const QString today = _cleanInput(generateCode(now, deviceId, installationId));
    const QString yesterday = _cleanInput(
        generateCode(now.addSecs(-kDaySeconds), deviceId, installationId));
    // Both comparisons always run, and neither leaves early on the first difference.
    const bool matchesToday = PasswordHasher::constantTimeEquals(typed, today);
    const bool matchesYesterday = PasswordHasher::constantTimeEquals(typed, yesterday);
    return matchesToday || matchesYesterday;
}

QByteArray MasterResetService::_normalize(const QString& deviceId, const QString& installationId,
                                          const QDateTime& time)
{
    const QString message = deviceId.trimmed().toUpper() + kSeparator
                            + installationId.trimmed().toUpper() + kSeparator + _formatDay(time);
    return message.toUtf8();
}

QString MasterResetService::_formatDay(const QDateTime& time)
{
    return time.toUTC().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString MasterResetService::_toBase32(const QByteArray& bytes)
{
    QString symbols;
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        buffer = (buffer << 8) | static_cast<quint8>(byte);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            symbols += kAlphabet.at((buffer >> bits) & 0x1F);
        }
    }
    // The bits left over after the last full group are not used.
    return symbols;
}

QString MasterResetService::_groupCode(const QString& symbols)
{
    QStringList groups;
    for (qsizetype i = 0; i < symbols.size(); i += 4)
        groups << symbols.mid(i, 4);
    return groups.join(QLatin1Char('-'));
}

QString MasterResetService::_cleanInput(const QString& input)
{
    QString cleaned;
    for (const QChar c : input.toUpper()) {
        if (kAlphabet.contains(c))
            cleaned += c;
    }
    return cleaned;
}

} // namespace varnek
