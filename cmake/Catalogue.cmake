# The message catalogue: the .tsv files of one folder, carried in the program's resources
# under :/l10n/, and the accessors of CatalogueTexts generated from them (tools/cataloguegen.py),
# so that a mistyped key is a compile error.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Adds the generated core/l10n/catalogue_texts.h/.cpp to the sources of `accessors_target`
# (the layer holding core/l10n) and every .tsv file of `catalogue_dir` to the resources of
# `resources_target` (the library the program loads).
function(varnek_add_catalogue accessors_target resources_target catalogue_dir)
  file(GLOB catalogue_files CONFIGURE_DEPENDS ${catalogue_dir}/*.tsv)
  list(SORT catalogue_files)
  set(generated_dir ${CMAKE_CURRENT_BINARY_DIR}/generated_catalogue)
  set(generated
    ${generated_dir}/core/l10n/catalogue_texts.h
    ${generated_dir}/core/l10n/catalogue_texts.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/cataloguegen.py ${generated_dir}
            ${catalogue_files}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/cataloguegen.py ${catalogue_files}
    COMMENT "Generating the message catalogue's accessors"
    VERBATIM)
  target_sources(${accessors_target} PRIVATE ${generated})
  target_include_directories(${accessors_target} PUBLIC ${generated_dir})
  qt_add_resources(${resources_target} varnek_catalogue
    PREFIX /l10n
    BASE ${catalogue_dir}
    FILES ${catalogue_files})
endfunction()
