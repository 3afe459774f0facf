#include "support/temp_folders.h"

namespace varnek::testing {

TempFolders::TempFolders() { AppFolders::overrideRoot(m_dir.path()); }

TempFolders::~TempFolders() { AppFolders::resetOverride(); }

} // namespace varnek::testing
