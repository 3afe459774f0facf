# Compiler cache and warnings shared by every target.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Precompiled headers only hit the cache with these sloppiness settings;
  # pch_external_checksum lets a precompiled header be hashed by its .sum file (see
  # varnek_precompile_headers below).
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime,pch_external_checksum
      # Paths below the source root are hashed relative to it, so a clone in another
      # folder (CI, a second work tree) hits the cache of the developer's own builds.
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      ${CCACHE_PROGRAM})
endif()

# Debug builds carry line tables only: stack traces, sanitizer reports and gdb's backtrace keep
# their files and lines, and every file compiles in two thirds of the time (the precompiled
# headers' debug information was a third of the work). VARNEK_DEBUG_INFO=full gives gdb the
# variables and types as well, at that cost.
set(VARNEK_DEBUG_INFO lines CACHE STRING "Debug information of Debug builds: lines or full")
set_property(CACHE VARNEK_DEBUG_INFO PROPERTY STRINGS lines full)
if(VARNEK_DEBUG_INFO STREQUAL "lines")
  add_compile_options($<$<CONFIG:Debug>:-g1>)
elseif(NOT VARNEK_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "VARNEK_DEBUG_INFO must be lines or full, not ${VARNEK_DEBUG_INFO}")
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

# `target` precompiles `headers` (system headers only: Qt, the standard library, GoogleTest).
# GCC writes a precompiled header differently on every compilation, so one compiled afresh
# in a clone would make every file that uses it miss the compiler cache. ccache hashes the
# .sum file beside a precompiled header instead of the header when one is there; ours names
# what the header is made of (the compiler, the libraries' versions, the header list), which
# is the same in every folder. The files' own flags and defines are hashed as usual.
function(varnek_precompile_headers target)
  set(headers ${ARGN})
  target_precompile_headers(${target} PRIVATE ${headers})
  string(JOIN "\n" made_of
    "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}"
    "Qt ${Qt6_VERSION}" "GTest ${GTest_VERSION}" "${CMAKE_BUILD_TYPE}"
    "debug information: ${VARNEK_DEBUG_INFO}" "${headers}")
  string(SHA256 checksum "${made_of}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/cmake_pch.hxx.gch.sum
       "${checksum}\n")
endfunction()
