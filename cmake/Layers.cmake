# The app's layers as build targets. Each layer is an object library over its folders;
# the one app library (varnek_app) is made of all of them. A layer may include the headers
# of the layers it USES (and theirs), never of one above it: tools/check_layers.py reads
# the varnek_layer and varnek_feature calls below app/ and fails on a wrong-way include.

# One layer's object library over `sources`, linked to the targets it uses. Same compile
# flags everywhere, so the layers reuse the platform's precompiled header instead of
# compiling one each.
function(varnek_object_layer target sources uses)
  add_library(${target} OBJECT ${sources})
  target_link_libraries(${target} PUBLIC ${uses} PRIVATE varnek_warnings)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(target STREQUAL "varnek_platform")
    varnek_precompile_headers(${target} ${VARNEK_PCH_HEADERS})
  else()
    target_precompile_headers(${target} REUSE_FROM varnek_platform)
  endif()
  set_property(GLOBAL APPEND PROPERTY VARNEK_LAYER_TARGETS ${target})
endfunction()

# varnek_layer(<name> FOLDERS <folder below app/>... [USES <layer>...] [ALL_FEATURES]
#              [SOURCES <extra>...]); ALL_FEATURES: the layer sees every feature (the
#              composition root, declared after the features).
function(varnek_layer name)
  cmake_parse_arguments(L "ALL_FEATURES" "" "FOLDERS;USES;SOURCES" ${ARGN})
  set(sources ${L_SOURCES})
  foreach(folder ${L_FOLDERS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${VARNEK_APP_DIR}/${folder}/*.cpp ${VARNEK_APP_DIR}/${folder}/*.h)
    list(APPEND sources ${found})
  endforeach()
  list(TRANSFORM L_USES PREPEND varnek_)
  if(L_ALL_FEATURES)
    get_property(features GLOBAL PROPERTY VARNEK_FEATURE_TARGETS)
    list(APPEND L_USES ${features})
  endif()
  varnek_object_layer(varnek_${name} "${sources}" "${L_USES}")
endfunction()

# varnek_feature(<name> [USES <feature>...]) in app/features/<name>/CMakeLists.txt: the
# feature sees the kernel and the design system, and only the other features it names
# here, through their headers. The feature graph has no cycles.
function(varnek_feature name)
  cmake_parse_arguments(F "" "" "USES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(TRANSFORM F_USES PREPEND varnek_feature_)
  varnek_object_layer(varnek_feature_${name} "${sources}" "varnek_design;${F_USES}")
  set_property(GLOBAL APPEND PROPERTY VARNEK_FEATURE_TARGETS varnek_feature_${name})
endfunction()
