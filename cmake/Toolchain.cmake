# Compiler cache, fast linker, warnings and sanitizers for every target of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# Debug information names files relative to the clone, so that a clone in another folder gets
# the same objects (and the compiler cache's hits, scripts/test).
add_compile_options(-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.)

find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()

add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
# A clang precompiled header otherwise records when it was made, which the compiler cache cannot
# hash: every file using it would miss.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()
if("$ENV{CI}" STREQUAL "true")
  add_compile_options(-Werror)
endif()
# GCC 12 at -O3 reports string concatenation as overlapping copies (its bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>)
endif()

if(ORVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  # Clang's function-type check cannot place its data in coroutines' split functions and stops
  # the build (its bug 49689).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fno-sanitize=function)
  endif()
  add_link_options(-fsanitize=address,undefined)
endif()

# Precompiled headers shared by the heavy targets.
set(ORVEX_PCH_HEADERS
    <QObject> <QString> <QList> <QHash> <QVariant> <QDateTime> <QPointer> <QByteArray>
    <QWidget> <boost/json.hpp> <qcoro/qcorotask.h>
    <functional> <memory> <optional> <vector>)

# Sorts sources into batches of about eight from one folder. A file's batch follows from its
# folder and its name alone: adding a file changes its own batch, not every batch after it, and
# the compiler cache keeps the rest. Sets <prefix>_batches to the batches' names, each relative
# folder's path made an identifier with the batch's number, and <prefix>_<name> to its sources.
function(orvex_sort_into_batches prefix base_dir)
  set(folders "")
  foreach(source IN LISTS ARGN)
    get_filename_component(folder ${source} DIRECTORY)
    list(APPEND folders "${folder}")
  endforeach()
  set(batches "")
  foreach(source IN LISTS ARGN)
    get_filename_component(folder ${source} DIRECTORY)
    set(in_folder ${folders})
    list(FILTER in_folder INCLUDE REGEX "^${folder}$")
    list(LENGTH in_folder count)
    math(EXPR batch_count "(${count} + 7) / 8")
    get_filename_component(name ${source} NAME)
    string(MD5 digest "${name}")
    string(SUBSTRING "${digest}" 0 6 digest)
    math(EXPR batch "0x${digest} % ${batch_count}")
    file(RELATIVE_PATH relative_folder "${base_dir}" "${folder}")
    string(MAKE_C_IDENTIFIER "${relative_folder}_${batch}" batch_name)
    list(APPEND batches ${batch_name})
    list(APPEND ${prefix}_${batch_name} ${source})
    set(${prefix}_${batch_name} ${${prefix}_${batch_name}} PARENT_SCOPE)
  endforeach()
  list(REMOVE_DUPLICATES batches)
  set(${prefix}_batches ${batches} PARENT_SCOPE)
endfunction()

# Writes one source that includes the given ones by their paths from the project's root, never
# by absolute paths, so that the compiler cache serves a clone in another folder; its target
# must have the project's root among its include folders. The given sources stay in their
# target for AUTOMOC, which scans them, but are compiled only through the batch.
function(orvex_write_batch output)
  set(content "")
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH source_from_root "${PROJECT_SOURCE_DIR}" "${source}")
    string(APPEND content "#include \"${source_from_root}\"\n")
  endforeach()
  file(GENERATE OUTPUT ${output} CONTENT "${content}")
  # A batch includes sources, which GCC takes for headers: their own anonymous-namespace types in
  # a coroutine's frame read to it as types without linkage shared across files.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${output} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  set_source_files_properties(${ARGN} PROPERTIES HEADER_FILE_ONLY ON)
endfunction()

# Compiles a target's sources in batches, each batch one translation unit, so that the Qt and
# Boost headers are read once per batch instead of once per file. LINK_FIRST names folders whose
# code is linked ahead of the rest.
function(orvex_unity_by_folder target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINK_FIRST")
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  # A batched source is marked header-only for its whole folder: another target there that
  # compiles it would silently go without it.
  get_directory_property(neighbours DIRECTORY ${source_dir} BUILDSYSTEM_TARGETS)
  foreach(neighbour IN LISTS neighbours)
    get_target_property(type ${neighbour} TYPE)
    if(neighbour STREQUAL target OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(theirs ${neighbour} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.cpp$" AND source IN_LIST theirs)
        message(FATAL_ERROR "${source} is compiled by ${neighbour} too: batching ${target} would drop it there")
      endif()
    endforeach()
  endforeach()
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(TRANSFORM sources PREPEND "${source_dir}/" REGEX "^[^/]")
  list(FILTER sources EXCLUDE REGEX "^${PROJECT_BINARY_DIR}/")
  orvex_sort_into_batches(unity "${source_dir}" ${sources})
  # Batches of the LINK_FIRST folders (not their subfolders) are linked ahead of the others.
  set(first_batches "")
  set(other_batches "")
  foreach(batch IN LISTS unity_batches)
    set(first FALSE)
    foreach(folder IN LISTS arg_LINK_FIRST)
      if(batch MATCHES "^${folder}_[0-9]+$")
        set(first TRUE)
      endif()
    endforeach()
    if(first)
      list(APPEND first_batches ${batch})
    else()
      list(APPEND other_batches ${batch})
    endif()
  endforeach()
  foreach(batch IN LISTS first_batches other_batches)
    set(batch_source "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/${batch}.cpp")
    orvex_write_batch(${batch_source} ${unity_${batch}})
    target_sources(${target} PRIVATE ${batch_source})
  endforeach()
endfunction()

# Every AUTOMOC target below `directory` runs moc through cmake/quick_moc.sh.in, and compiles
# its mocs_compilation.cpp without the precompiled header: that file is empty where sources
# include their own moc output, and loading a large header took seconds for nothing.
function(orvex_tune_automoc directory)
  if(NOT DEFINED ORVEX_QUICK_MOC)
    get_target_property(moc Qt6::moc LOCATION)
    get_target_property(qt_folders Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
    set(patterns "")
    foreach(folder IN ITEMS ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${qt_folders})
      list(APPEND patterns "\"${folder}\"" "\"${folder}\"/*")
    endforeach()
    list(JOIN patterns "|" ORVEX_MOC_KEPT)
    set(ORVEX_MOC ${moc})
    set(ORVEX_QUICK_MOC ${PROJECT_BINARY_DIR}/quick-moc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/quick_moc.sh.in ${ORVEX_QUICK_MOC} @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
  get_directory_property(targets DIRECTORY ${directory} BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_property(TARGET ${target} PROPERTY AUTOMOC_EXECUTABLE ${ORVEX_QUICK_MOC})
      get_target_property(binary_dir ${target} BINARY_DIR)
      set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
                                  TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  get_directory_property(children DIRECTORY ${directory} SUBDIRECTORIES)
  foreach(child IN LISTS children)
    orvex_tune_automoc(${child})
  endforeach()
endfunction()
