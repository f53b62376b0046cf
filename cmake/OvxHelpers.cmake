# ovx_subsystem_library(<name> [LINK <libs...>])
# One static library per subsystem folder: every .cpp/.h below the folder
# belongs to it, so adding a file needs no edit here.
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
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()

# Copies a folder of run-time data next to the runtime folder, keeping it in
# step with the source tree on every build.
function(ovx_runtime_data target src dst)
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${src}" "${dst}"
    COMMENT "Laying out ${dst}")
endfunction()
