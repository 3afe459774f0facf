#include "core/diagnostics/prefs_sanitizer.h"

#include "core/diagnostics/error_log.h"
#include "platform/app_folders.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/preferences.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringDecoder>

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

namespace varnek {
namespace {

const QString kPlatform = QStringLiteral("platform");

// The identity of a file on disk, so two paths to one file (a link, a folder reached two
// ways, a case-blind file system) count once.
std::pair<quint64, quint64> fileIdentity(const QString& path)
{
    struct stat info
    {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {0, 0};
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

QString backupPathFor(const QString& path)
{
    qint64 ms = Clock::current().now().toMSecsSinceEpoch();
    // Two repairs in one millisecond must not put one backup over the other.
    while (QFileInfo::exists(path + QStringLiteral(".corrupt_") + QString::number(ms)
                             + QStringLiteral(".bak")))
        ++ms;
    return path + QStringLiteral(".corrupt_") + QString::number(ms) + QStringLiteral(".bak");
}

void writeFailed(const QString& path, const QString& reason)
{
    qDebug().noquote() << QStringLiteral("🔴 [PreferencesSanitizer] فشل كتابة الملف النظيف: ")
                              + reason;
    logError(kPlatform, QStringLiteral("prefs_sanitizer/write_fail"),
             path + QStringLiteral(": ") + reason);
}

} // namespace

const QString& PreferencesSanitizer::fileName()
{
    static const QString name = QStringLiteral("preferences.json");
    return name;
}

const QStringList& PreferencesSanitizer::olderFolders()
{
    static const QStringList folders{QStringLiteral("com.varnek.pos/Varnek pos"),
                                     QStringLiteral("pos_tarvel"), QStringLiteral("varnek"),
                                     QStringLiteral("com.example/pos_tarvel")};
    return folders;
}

PreferencesLocations PreferencesSanitizer::defaultLocations()
{
    PreferencesLocations locations;
    const QString support = AppFolders::support();
    locations.supportFile = support + QLatin1Char('/') + fileName();
    // The standard support folder is "<data home>/com.varnek.pos/Varnek pos"; the data
    // home plays the part that the roaming profile folder played for the older builds.
    const QString standardTail = QLatin1Char('/') + olderFolders().first();
    if (support.endsWith(standardTail))
        locations.olderRoot = support.chopped(standardTail.size());
    return locations;
}

QStringList PreferencesSanitizer::findPreferencesFiles(const PreferencesLocations& locations)
{
    QStringList found;
    std::set<std::pair<quint64, quint64>> seen;
    const auto consider = [&](const QString& path) {
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return;
        const auto identity = fileIdentity(path);
        if (identity != std::pair<quint64, quint64>{0, 0} && !seen.insert(identity).second)
            return;
        found.append(path);
    };
    consider(locations.supportFile);
    if (!locations.olderRoot.isEmpty()) {
        for (const QString& folder : olderFolders())
            consider(QDir(locations.olderRoot).filePath(folder + QLatin1Char('/') + fileName()));
    }
    return found;
}

QString PreferencesSanitizer::damageOf(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QStringLiteral("empty");
    if (bytes.at(0) == '\0')
        return std::all_of(bytes.begin(), bytes.end(), [](char b) { return b == '\0'; })
                   ? QStringLiteral("only zero bytes")
                   : QStringLiteral("starts with a zero byte");
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QStringLiteral("not UTF-8");
    if (text.trimmed().isEmpty())
        return QStringLiteral("blank");
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("not JSON");
    if (!doc.isObject())
        return QStringLiteral("not a JSON object");
    if (Preferences::salvage(bytes).damaged)
        return QStringLiteral("entries that do not read");
    return {};
}

bool PreferencesSanitizer::inspectAndHeal(const QString& path, ForceReset force)
{
    const FileContents file = readWholeFile(path);
    if (file.state == FileContents::State::Missing)
        return false;
    if (file.state == FileContents::State::Unreadable) {
        // Nothing of it can be saved, so it is not written over: whatever holds it may
        // still be read by other means.
        writeFailed(path, QStringLiteral("cannot be read (%1); left as it is").arg(file.error));
        return false;
    }
    const QString damage = damageOf(file.bytes);
    if (damage.isEmpty() && force == ForceReset::No)
        return false;

    qDebug().noquote()
        << QStringLiteral("🩹 [PreferencesSanitizer] إصلاح ملف تفضيلات تالف: ")
               + path;
    const QString backup = backupPathFor(path);
    QString error;
    if (!writeFileAtomically(backup, file.bytes, FileAccess::OwnerOnly, &error)) {
        writeFailed(path, QStringLiteral("no backup could be kept (%1); left as it is").arg(error));
        return false;
    }
    const Preferences::Salvage salvage = Preferences::salvage(file.bytes);
    if (!writeFileAtomically(path, salvage.fileBytes, FileAccess::OwnerOnly, &error)) {
        writeFailed(path, error);
        return false;
    }
    logError(kPlatform, QStringLiteral("prefs_sanitizer/healed"),
             QStringLiteral("تم إصلاح ملف تفضيلات تالف بنجاح (%1 قيمة محفوظة، نسخة في %2): %3")
                 .arg(salvage.keptEntries)
                 .arg(backup, path));
    return true;
}

bool PreferencesSanitizer::sanitizeOnBoot(const PreferencesLocations& locations)
{
    try {
        bool healed = false;
        for (const QString& path : findPreferencesFiles(locations))
            healed = inspectAndHeal(path) || healed;
        return healed;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("⚠️ [PreferencesSanitizer] boot check failed: ")
                                  + QString::fromUtf8(e.what());
        logError(kPlatform, QStringLiteral("prefs_sanitizer/boot"), e);
        return false;
    }
}

void PreferencesSanitizer::repairNow(const PreferencesLocations& locations)
{
    try {
        for (const QString& path : findPreferencesFiles(locations)) {
            if (!inspectAndHeal(path, ForceReset::Yes))
                break;
        }
    } catch (const std::exception& e) {
        logError(kPlatform, QStringLiteral("prefs_sanitizer/repair"), e);
    }
}

} // namespace varnek
