#pragma once

// One stable identifier per installation ("VNK-DEV-" and four groups of four upper-case
// hexadecimal digits) and the four-digit device tag that ends every number this device
// hands out on its own. The identifier is worked out once from facts about the machine,
// kept in the secure key store and remembered for the life of the process.

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>

namespace varnek {

class SecureStore;

// What the machine says about itself. A reader that cannot tell throws; its message goes
// into the device data as `error`.
struct DeviceInformation
{
    QString deviceId;     // /etc/machine-id
    QString computerName; // the host name
};
using DeviceInformationReader = std::function<DeviceInformation()>;

// Keys and values in the order they were collected; the digest sorts them itself.
using DeviceData = QList<std::pair<QString, QString>>;

class DeviceFingerprintService
{
public:
    static inline const QString kStoreKey = QStringLiteral("varnek_device_fingerprint_v1");
    static inline const QString kPrefix = QStringLiteral("VNK-DEV-");
    static inline const QString kNoTag = QStringLiteral("LOC");
    // Beside the shop's files, owner-only: where the identifier lives when the key store
    // cannot keep it.
    static inline const QString kFallbackFileName = QStringLiteral("device_fingerprint_fallback");

    // The identifier. Fails only when neither the key store nor the support folder can
    // keep one. Calls made while the first look-up runs wait for its answer.
    static QCoro::Task<QString> getDeviceId();
    // The first group of the identifier; "LOC" only for a stored identifier of another
    // form. When no identifier can be kept at all, a random tag for this run (never "LOC"
    // for everybody, so numbers of two such devices still differ).
    static QCoro::Task<QString> getShortTag();

    // The third "-" field of an identifier, or "LOC" when there is none or it is empty.
    static QString tagOf(const QString& deviceId);

    // Where secrets go; nullptr (the default) uses the desktop's store. Not owned.
    static void setSecureStore(SecureStore* store);
    // Where machine facts come from; empty restores /etc/machine-id and the host name.
    static void setDeviceInformationReader(DeviceInformationReader reader);
    // Forgets the remembered identifier and the run's random tag (tests only: a real
    // process never forgets them).
    static void resetForTesting();

private:
    friend struct DeviceFingerprintServiceTestPeer;

    // The look-up behind getDeviceId: the key store, the fallback file, then a new one.
    static QCoro::Task<QString> _computeDeviceId();
    static QCoro::Task<DeviceData> _collectDeviceData();
    static QString _generateFingerprint(const DeviceData& data);
    // The compact JSON text the digest is taken of, keys sorted by UTF-16 code units.
    static QString _fingerprintJson(const DeviceData& data);
    static DeviceInformation readLinuxDeviceInformation();
};

} // namespace varnek
