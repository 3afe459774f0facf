#pragma once

// The admin password recovery code: support computes it for one device, one installation
// and one UTC day, and this side checks a typed code against today's and yesterday's.
// Both sides share the installation's recovery key; this program carries none built in,
// so until one is provisioned every code is refused.

#include <QDateTime>
#include <QString>

namespace varnek {

class MasterResetService
{
public:
    MasterResetService() = delete;

    // The 32 symbols of a code, each standing for one 5-bit value in this order.
    static inline const QString kAlphabet = QStringLiteral("ABCDEFGHJKMNPQRSTVWXYZ23456789*#");
    static constexpr int kKeyLength = 74;
    static constexpr int kCodeSymbols = 12;

    // Installs the installation's recovery key for the rest of the run. A text that is not
    // 74 letters, digits, hyphens or underscores is refused (false) and leaves no key set.
    static bool setRecoveryKey(const QString& key);
    static void clearRecoveryKey();
    static bool hasRecoveryKey();

    // The grouped code ("XXXX-XXXX-XXXX") for the UTC day of `time`; empty without a key.
    static QString generateCode(const QDateTime& time, const QString& deviceId,
                                const QString& installationId);
    // Whether `input` is the code of the current UTC day or of the day before.
    static bool verifyCode(const QString& deviceId, const QString& installationId,
                           const QString& input);

private:
    friend struct MasterResetServiceTestPeer;

    static QByteArray _normalize(const QString& deviceId, const QString& installationId,
                                 const QDateTime& time);
    static QString _formatDay(const QDateTime& time);
    static QString _toBase32(const QByteArray& bytes);
    static QString _groupCode(const QString& symbols);
    static QString _cleanInput(const QString& input);
};

} // namespace varnek
