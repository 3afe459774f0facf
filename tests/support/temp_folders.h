#pragma once

#include <QTemporaryDir>

#include "platform/app_folders.h"

namespace varnek::testing {

// Points the application folders at a fresh temporary tree for the life of the fixture,
// so no test reads or writes the real support folder.
class TempFolders
{
public:
    TempFolders();
    ~TempFolders();
    TempFolders(const TempFolders&) = delete;
    TempFolders& operator=(const TempFolders&) = delete;

    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace varnek::testing
