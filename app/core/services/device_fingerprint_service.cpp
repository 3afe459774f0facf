#include "core/services/device_fingerprint_service.h"

#include "core/providers/app_providers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFuture>
#include <QLocale>
#include <QMap>
#include <QPromise>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThreadPool>
#include <QUuid>

#include <qcoro/qcorofuture.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/app_folders.h"
#include "platform/atomic_file.h"
#include "platform/detached_task.h"
#include "platform/secure_store.h"

namespace varnek {
namespace {

const QString kLogSource = QStringLiteral("deviceFingerprint");

// Process-wide, as the identifier is one per installation.
std::optional<QString> g_cachedId;
std::optional<QString> g_runTag;
// The first look-up while it runs: callers that come meanwhile wait for the same answer, so
// a process never hands out two identifiers (on the fallback path each look-up would draw
// its own random part). `g_generation` tells a look-up that tests have forgotten it.
std::optional<QFuture<QString>> g_inFlight;
quint64 g_generation = 0;
SecureStore* g_store = nullptr;
DeviceInformationReader g_reader;

SecureStore& secureStore()
{
    if (g_store)
        return *g_store;
    // The installation's one store, shared with every other keeper of secrets.
    return *appSecureStore();
}

// Disk work leaves the UI thread; the work reports failures in its result, never by throwing.
template <class T, class Work>
QCoro::Task<T> onWorker(Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    co_return co_await future;
}

struct Collected
{
    std::optional<DeviceInformation> info;
    QString error;
};

struct FallbackRead
{
    QString id;    // empty when the file holds none
    QString error; // set when the file exists but cannot be read
};

QString fallbackPath()
{
    return QDir(AppFolders::support()).filePath(DeviceFingerprintService::kFallbackFileName);
}

QString trimmedFileText(const QString& path)
{
    const FileContents contents = readWholeFile(path);
    if (contents.state == FileContents::State::Unreadable)
        throw std::runtime_error(contents.error.toStdString());
    return QString::fromUtf8(contents.bytes).trimmed();
}

// JSON string escaping as the original's encoder writes it: only quotes, backslashes,
// control characters and unpaired surrogates are escaped; everything else stays as itself.
void appendJsonString(QString& out, const QString& text)
{
    static const char* hex = "0123456789abcdef";
    auto escapeUnit = [&out](char16_t unit) {
        out += QStringLiteral("\\u");
        for (int shift = 12; shift >= 0; shift -= 4)
            out += QLatin1Char(hex[(unit >> shift) & 0xF]);
    };
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        switch (unit) {
        case u'"': out += QStringLiteral("\\\""); continue;
        case u'\\': out += QStringLiteral("\\\\"); continue;
        case u'\b': out += QStringLiteral("\\b"); continue;
        case u'\t': out += QStringLiteral("\\t"); continue;
        case u'\n': out += QStringLiteral("\\n"); continue;
        case u'\f': out += QStringLiteral("\\f"); continue;
        case u'\r': out += QStringLiteral("\\r"); continue;
        default: break;
        }
        if (unit < 0x20) {
            escapeUnit(unit);
        } else if (QChar::isHighSurrogate(unit)) {
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out += text.at(i);
                out += text.at(++i);
            } else {
                escapeUnit(unit);
            }
        } else if (QChar::isLowSurrogate(unit)) {
            escapeUnit(unit);
        } else {
            out += QChar(unit);
        }
    }
    out += QLatin1Char('"');
}

QString randomTag()
{
    return QStringLiteral("%1")
        .arg(QRandomGenerator::system()->bounded(0x10000), 4, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace

namespace {

QCoro::Task<> settleLookUp(std::shared_ptr<QPromise<QString>> promise,
                           QCoro::Task<QString> computing, quint64 generation)
{
    try {
        const QString id = co_await std::move(computing);
        promise->addResult(id);
    } catch (...) {
        // Every waiting caller gets the failure; the next call looks again.
        promise->setException(std::current_exception());
    }
    promise->finish();
    if (generation == g_generation)
        g_inFlight.reset();
}

} // namespace

QCoro::Task<QString> DeviceFingerprintService::getDeviceId()
{
    // Copies: QCoro moves from an lvalue given to co_return, which would empty the cache.
    if (g_cachedId)
        co_return QString(*g_cachedId);

    // Taken before the look-up starts: it may finish before this line is left.
    QFuture<QString> pending;
    if (g_inFlight) {
        pending = *g_inFlight;
    } else {
        auto promise = std::make_shared<QPromise<QString>>();
        promise->start();
        pending = promise->future();
        g_inFlight = pending;
        auto computing = _computeDeviceId();
        runDetached(kLogSource, settleLookUp(promise, std::move(computing), g_generation));
    }
    const QString id = co_await pending;
    co_return QString(id);
}

QCoro::Task<QString> DeviceFingerprintService::_computeDeviceId()
{
    SecureStore& store = secureStore();
    // Every task is awaited from a named local: GCC 12 destroys a temporary inside a
    // co_await expression twice.
    auto reading = store.read(kStoreKey);
    const std::optional<QString> stored = co_await std::move(reading);
    if (stored && !stored->isEmpty()) {
        g_cachedId = *stored;
        co_return *stored;
    }

    // An identifier made while the key store failed stays this installation's identifier;
    // handing it to the store now keeps it there from then on.
    auto readFallback = [] {
        FallbackRead result;
        try {
            result.id = trimmedFileText(fallbackPath());
        } catch (const std::exception& e) {
            result.error = QString::fromUtf8(e.what());
        }
        return result;
    };
    auto fallbackReading = onWorker<FallbackRead>(std::move(readFallback));
    const FallbackRead fallback = co_await std::move(fallbackReading);
    if (!fallback.error.isEmpty())
        reportBackgroundError(
            kLogSource, QStringLiteral("fallback identifier unreadable: %1").arg(fallback.error));
    if (!fallback.id.isEmpty()) {
        auto adopting = store.write(kStoreKey, fallback.id);
        if (!co_await std::move(adopting))
            reportBackgroundError(kLogSource,
                                  QStringLiteral("the key store still refuses the identifier"));
        g_cachedId = fallback.id;
        co_return fallback.id;
    }

    auto collecting = _collectDeviceData();
    DeviceData data = co_await std::move(collecting);
    const QString id = _generateFingerprint(data);
    auto writing = store.write(kStoreKey, id);
    if (co_await std::move(writing)) {
        g_cachedId = id;
        co_return id;
    }

    // The key store cannot keep it. The machine facts alone would give the same identifier
    // to every installation cloned from one disk image, so a random part makes this one
    // its own, and an owner-only file keeps it stable across runs.
    reportBackgroundError(
        kLogSource,
        QStringLiteral("the key store refused the identifier; keeping it in the support folder"));
    bool hasRandomPart = false;
    for (const auto& [key, value] : data)
        hasRandomPart = hasRandomPart || key == QLatin1String("fallback_uuid");
    if (!hasRandomPart)
        data.append(
            {QStringLiteral("fallback_uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)});
    const QString fallbackId = _generateFingerprint(data);
    auto writeFallback = [fallbackId] {
        QString error;
        if (!writeFileAtomically(fallbackPath(), fallbackId.toUtf8(), FileAccess::OwnerOnly,
                                 &error))
            return error.isEmpty() ? QStringLiteral("write failed") : error;
        return QString();
    };
    auto fallbackWriting = onWorker<QString>(std::move(writeFallback));
    const QString writeError = co_await std::move(fallbackWriting);
    if (!writeError.isEmpty())
        throw std::runtime_error(QStringLiteral("The device identifier could not be kept: the key "
                                                "store refused it and the support folder too (%1)")
                                     .arg(writeError)
                                     .toStdString());
    g_cachedId = fallbackId;
    co_return fallbackId;
}

QCoro::Task<QString> DeviceFingerprintService::getShortTag()
{
    try {
        auto identifying = getDeviceId();
        const QString id = co_await std::move(identifying);
        co_return tagOf(id);
    } catch (const std::exception& e) {
        reportBackgroundError(kLogSource, QString::fromUtf8(e.what()));
    }
    // One tag for the rest of this run: the numbers of two devices in this state still
    // differ, where a shared "LOC" would make them collide.
    if (!g_runTag)
        g_runTag = randomTag();
    co_return QString(*g_runTag);
}

QString DeviceFingerprintService::tagOf(const QString& deviceId)
{
    const QStringList fields = deviceId.split(QLatin1Char('-'));
    if (fields.size() > 2 && !fields.at(2).isEmpty())
        return fields.at(2);
    return kNoTag;
}

void DeviceFingerprintService::setSecureStore(SecureStore* store) { g_store = store; }

void DeviceFingerprintService::setDeviceInformationReader(DeviceInformationReader reader)
{
    g_reader = std::move(reader);
}

void DeviceFingerprintService::resetForTesting()
{
    g_cachedId.reset();
    g_runTag.reset();
    g_inFlight.reset();
    ++g_generation;
}

QCoro::Task<DeviceData> DeviceFingerprintService::_collectDeviceData()
{
    const DeviceInformationReader reader =
        g_reader ? g_reader : DeviceInformationReader(&readLinuxDeviceInformation);
    auto read = [reader] {
        Collected result;
        try {
            result.info = reader();
        } catch (const std::exception& e) {
            result.error = QString::fromUtf8(e.what());
        } catch (...) {
            result.error = QStringLiteral("unknown error");
        }
        return result;
    };
    auto reading = onWorker<Collected>(std::move(read));
    const Collected collected = co_await std::move(reading);

    DeviceData data;
    if (collected.info) {
        data.append({QStringLiteral("device_id"), collected.info->deviceId});
        data.append({QStringLiteral("computer_name"), collected.info->computerName});
        // Linux has no product ID; the key is left out rather than filled with a constant.
    } else {
        data.append(
            {QStringLiteral("fallback_uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)});
        data.append({QStringLiteral("error"), collected.error});
    }
    data.append({QStringLiteral("platform"), QStringLiteral("linux")});
    data.append({QStringLiteral("locale"), QLocale::system().name()});
    co_return data;
}

QString DeviceFingerprintService::_fingerprintJson(const DeviceData& data)
{
    // QMap orders QString keys by UTF-16 code units; a key given twice keeps its last value.
    QMap<QString, QString> sorted;
    for (const auto& [key, value] : data)
        sorted.insert(key, value);
    QString json = QStringLiteral("{");
    for (auto it = sorted.cbegin(); it != sorted.cend(); ++it) {
        if (it != sorted.cbegin())
            json += QLatin1Char(',');
        appendJsonString(json, it.key());
        json += QLatin1Char(':');
        appendJsonString(json, it.value());
    }
    json += QLatin1Char('}');
    return json;
}

QString DeviceFingerprintService::_generateFingerprint(const DeviceData& data)
{
    const QByteArray digest = QCryptographicHash::hash(_fingerprintJson(data).toUtf8(),
                                                       QCryptographicHash::Sha256)
                                  .toHex()
                                  .toUpper();
    const QString digits = QString::fromLatin1(digest.left(16));
    return kPrefix + digits.mid(0, 4) + QLatin1Char('-') + digits.mid(4, 4) + QLatin1Char('-')
           + digits.mid(8, 4) + QLatin1Char('-') + digits.mid(12, 4);
}

DeviceInformation DeviceFingerprintService::readLinuxDeviceInformation()
{
    // systemd writes /etc/machine-id once per installation; older systems only have D-Bus's copy.
    QString machineId;
    QString lastError;
    for (const QString& path :
         {QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")}) {
        try {
            machineId = trimmedFileText(path);
        } catch (const std::exception& e) {
            lastError = QString::fromUtf8(e.what());
        }
        if (!machineId.isEmpty())
            break;
    }
    if (machineId.isEmpty())
        throw std::runtime_error(
            (lastError.isEmpty() ? QStringLiteral("no machine identifier") : lastError)
                .toStdString());
    return DeviceInformation{machineId, QSysInfo::machineHostName()};
}

} // namespace varnek
