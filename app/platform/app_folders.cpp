#include "platform/app_folders.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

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

} // namespace

QString AppFolders::path(Kind kind)
{
    QString root;
    {
        QMutexLocker lock(&g_mutex);
        root = g_overrideRoot;
    }
    const QString folder = root.isEmpty() ? standardPath(kind) : overriddenPath(root, kind);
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
