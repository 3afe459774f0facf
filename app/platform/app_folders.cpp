#include "platform/app_folders.h"

#include "platform/atomic_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace varnek {
namespace {

QMutex g_mutex;
QString g_overrideRoot;

QString standardPath(AppFolders::Kind kind)
{
    switch (kind) {
    case AppFolders::Kind::Support:
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    case AppFolders::Kind::Documents:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case AppFolders::Kind::Temporary:
        return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    }
    return {};
}

QString overriddenPath(const QString& root, AppFolders::Kind kind)
{
    switch (kind) {
    case AppFolders::Kind::Support: return root + QStringLiteral("/support");
    case AppFolders::Kind::Documents: return root + QStringLiteral("/documents");
    case AppFolders::Kind::Temporary: return root + QStringLiteral("/tmp");
    }
    return root;
}

// The support folder holds the shop's store, its secrets and its preferences: only its
// owner may list or open it. Made 0700 whatever the umask; one made by an older version
// (0755 from the umask) is narrowed once per run.
void makePrivate(const QString& folder)
{
    static QMutex mutex;
    static QSet<QString> done;
    QMutexLocker lock(&mutex);
    if (done.contains(folder) && QFileInfo::exists(folder))
        return;
    const QString parent = QFileInfo(folder).absolutePath();
    QDir().mkpath(parent);
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        qWarning().noquote() << "cannot create" << folder << ":" << std::strerror(errno);
    if (!restrictToOwner(folder))
        qWarning().noquote() << "cannot restrict" << folder << "to its owner";
    done.insert(folder);
}

} // namespace

QString AppFolders::path(Kind kind)
{
    QString root;
    {
        QMutexLocker lock(&g_mutex);
        root = g_overrideRoot;
    }
    const QString folder = root.isEmpty() ? standardPath(kind) : overriddenPath(root, kind);
    if (kind == Kind::Support)
        makePrivate(folder);
    else
        QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

void AppFolders::overrideRoot(const QString& root)
{
    QMutexLocker lock(&g_mutex);
    g_overrideRoot = root;
}

void AppFolders::resetOverride()
{
    QMutexLocker lock(&g_mutex);
    g_overrideRoot.clear();
}

} // namespace varnek
