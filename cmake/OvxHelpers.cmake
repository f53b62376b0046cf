# Each library sees the headers of the libraries it links, and no others: a
# library's include folder under the build tree holds one link to its own
# source folder, so "core/..." resolves only in a target that links core.
function(ovx_export_folder target folder)
  set(_root "${CMAKE_BINARY_DIR}/include/${target}")
  get_filename_component(_parent "${_root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${_parent}")
  if(NOT EXISTS "${_root}/${folder}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${_root}/${folder}" SYMBOLIC)
  endif()
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${_root}")
  else()
    target_include_directories(${target} PUBLIC "${_root}")
  endif()
endfunction()

# Names the library that the tests mirroring `folder` link.
function(ovx_test_area folder target)
  set_property(GLOBAL APPEND PROPERTY OVX_LIBRARY_FOLDERS "${folder}=${target}")
endfunction()

# ovx_subsystem_library(<name> [LINK <libs...>])
# One static library per subsystem folder: every .cpp/.h below the folder
# belongs to it, so adding a file needs no edit here. LINK names only what the
# folder's own code uses (the layering table in the README).
function(ovx_subsystem_library name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.c"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
  if(NOT _src)
    # Nothing built yet: an empty archive keeps the link lines uniform.
    set(_src "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(${name} STATIC ${_src})
  file(RELATIVE_PATH _folder "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  ovx_export_folder(${name} "${_folder}")
  ovx_test_area("${_folder}" ${name})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()

# Copies a folder of run-time data next to the runtime folder, keeping it in
# step with the source tree on every build.
function(ovx_runtime_data target src dst)
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${src}" "${dst}"
    COMMENT "Laying out ${dst}")
endfunction()

# ovx_version_note(<target>)
# Gives an executable or shared library the project's four-part version as an
# ELF note (name "OVX", type 1, four 32-bit words: major, minor, patch, tweak),
# which the version reader of platform/os reads back. The note is compiled
# into the target itself, so a static library cannot lose it at link time.
function(ovx_version_note target)
  set(_src "${CMAKE_BINARY_DIR}/version_note/VersionNote.cpp")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/VersionNote.cpp.in" "${_src}" @ONLY)
  target_sources(${target} PRIVATE "${_src}")
endfunction()
