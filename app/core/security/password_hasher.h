#pragma once

// The one place that turns passwords and PINs into the values kept in `users` and checks a
// typed secret against them. Nothing here touches the database, the network or a widget.
//
// Stored password forms, recognised in this order:
//   ""                                   no password; never verifies
//   "pbkdf2-sha256$<n>$<salt>$<key>"     current: PBKDF2-HMAC-SHA256, 16-byte salt and
//                                        32-byte key in padded Base64, n written as 120000
//   64 hex characters + a non-empty salt the old salted form: SHA-256 of "salt:password"
//   64 hex characters, no salt           the old unsalted form: SHA-256 of the password
// Stored PIN forms:
//   "pbkdf2-sha256$<n>$<salt>$<key>"     current: salted and slow like a password, so a
//                                        copied user row does not give its 4 digits away
//   64 hex characters                    the old form: SHA-256 of the shop's PIN prefix and
//                                        the PIN; still verifies, and the PIN login rewrites
//                                        it into the current form
//
// An iteration count read from a stored value must lie in [minIterations, maxIterations]:
// rows arrive from other devices, and one absurd count must not freeze the login.
//
// Each check costs tens of milliseconds; the *Async forms run it on the worker pool so the
// UI thread never waits for it.

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace varnek {

class PasswordHasher
{
public:
    static inline const QString kScheme = QStringLiteral("pbkdf2-sha256");
    static inline const QString kPrefix = QStringLiteral("pbkdf2-sha256$");
    static constexpr int kIterations = 120000;
    static constexpr int minIterations = 1000;
    static constexpr int maxIterations = 1000000;
    // The PIN prefix of the old PIN form, the same on every device of a shop.
    static inline const QString kDefaultPinPrefix = QStringLiteral("tuvrek:mod:");

    // Synchronous forms: for worker threads, tests and pure callers.
    static QString hashPbkdf2(const QString& password);
    static bool verify(const QString& password, const QString& stored,
                       const std::optional<QString>& salt);
    // True when a non-empty stored password is not in the current PBKDF2 form.
    static bool needsUpgrade(const QString& stored);
    static QString hashPin(const QString& pin);
    static bool verifyPin(const QString& pin, const QString& stored);
    // True when a stored PIN is in the old unsalted form.
    static bool pinNeedsUpgrade(const QString& stored);

    // The same work on the worker pool.
    static QCoro::Task<QString> hashPbkdf2Async(QString password);
    static QCoro::Task<bool> verifyAsync(QString password, QString stored,
                                         std::optional<QString> salt);
    static QCoro::Task<QString> hashPinAsync(QString pin);
    static QCoro::Task<bool> verifyPinAsync(QString pin, QString stored);

    // The prefix of the old PIN form is a shop-wide setting; every device of the shop must
    // use the same one. Default kDefaultPinPrefix.
    static QString pinPrefix();
    static void setPinPrefix(const QString& prefix);

    // PBKDF2-HMAC-SHA256 (RFC 8018) with any key length; public for the published vectors.
    static QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations,
                             int keyLength = 32);
    // Equal lengths and equal contents, without leaving early on the first difference.
    static bool constantTimeEquals(const QByteArray& a, const QByteArray& b);
    static bool constantTimeEquals(const QString& a, const QString& b);

private:
    static QByteArray _pbkdf2(int iterations, const QString& password, const QByteArray& salt);
    static bool _verifyPbkdf2(const QString& password, const QString& stored);
    static QString _encodePbkdf2(const QString& secret);
    static QByteArray _randomBytes();
    static QString _legacyPinDigest(const QString& pin);
};

} // namespace varnek
