# Compiler cache and warnings shared by every target.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Precompiled headers only hit the cache with these sloppiness settings.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      # Paths below the source root are hashed relative to it, so a clone in another
      # folder (CI, a second work tree) hits the cache of the developer's own builds.
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      ${CCACHE_PROGRAM})
endif()

add_library(varnek_warnings INTERFACE)
target_compile_options(varnek_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual
  -Wno-missing-field-initializers)
if(VARNEK_WERROR)
  target_compile_options(varnek_warnings INTERFACE -Werror)
endif()

# Qt headers most translation units include; compiled once per target family.
set(VARNEK_PCH_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>
  <QtCore/QByteArray> <QtCore/QHash> <QtCore/QList> <QtCore/QDateTime>
  <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QPointer>
  <QtCore/QTimer> <QtWidgets/QWidget>
  <functional> <memory> <optional> <vector> <string> <map>)
