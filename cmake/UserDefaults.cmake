# ovx_user_defaults(<source folder> <users folder>)
#
# Lays out the default users folder (runtime/User) beside the executables'
# folder once, at configure time, without ever replacing what the operator
# or the client changed there:
# - a default file that is missing is copied, unless it was laid out before
#   and has since been removed (the operator's choice);
# - a file that still holds exactly what an earlier build laid out, or an
#   earlier shipped default (UserDefaultsHistory.txt), takes the new default;
# - any other file is the operator's and stays as it is.
# What was laid out is kept in <build>/CMakeFiles/ovx_user_defaults.txt
# (one "path=sha256" a line); a users folder removed as a whole is laid out
# afresh. Removing build/User therefore brings back every default. Files are
# laid out readable by their owner only, as the client writes them.
function(ovx_user_defaults src dst)
  set(_manifest "${CMAKE_BINARY_DIR}/CMakeFiles/ovx_user_defaults.txt")
  file(GLOB_RECURSE _files LIST_DIRECTORIES false RELATIVE "${src}" "${src}/*")
  list(SORT _files)

  # A build reruns this step when a default changes (not in script mode,
  # where the tests run it).
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    foreach(_rel IN LISTS _files)
      set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${src}/${_rel}")
    endforeach()
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/UserDefaultsHistory.txt")
  endif()

  # What an earlier run of this step laid out (only while the folder stands).
  if(EXISTS "${dst}" AND EXISTS "${_manifest}")
    file(STRINGS "${_manifest}" _lines)
    foreach(_line IN LISTS _lines)
      if(_line MATCHES "^(.+)=([0-9a-f]+)$")
        string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" _id)
        set(_laid_${_id} "${CMAKE_MATCH_2}")
      endif()
    endforeach()
  endif()
  # Earlier shipped defaults.
  file(STRINGS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/UserDefaultsHistory.txt" _history REGEX "^[^#]")
  foreach(_line IN LISTS _history)
    if(_line MATCHES "^([^ ]+) ([0-9a-f]+)$")
      string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" _id)
      list(APPEND _old_${_id} "${CMAKE_MATCH_2}")
    endif()
  endforeach()

  set(_out "")
  foreach(_rel IN LISTS _files)
    get_filename_component(_name "${_rel}" NAME)
    if(_name MATCHES "^\\.")
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${_rel}" _id)
    file(SHA256 "${src}/${_rel}" _new)
    set(_target "${dst}/${_rel}")
    set(_copy OFF)
    set(_record "")
    if(NOT EXISTS "${_target}")
      if(DEFINED _laid_${_id})
        set(_record "${_laid_${_id}}")  # removed after it was laid out: stays away
      else()
        set(_copy ON)
      endif()
    else()
      file(SHA256 "${_target}" _have)
      if(_have STREQUAL _new)
        set(_record "${_new}")
      elseif((DEFINED _laid_${_id} AND _have STREQUAL "${_laid_${_id}}") OR _have IN_LIST _old_${_id})
        set(_copy ON)
      elseif(DEFINED _laid_${_id})
        set(_record "${_laid_${_id}}")  # the operator's file; remembered as before
      endif()
    endif()
    if(_copy)
      get_filename_component(_dir "${_target}" DIRECTORY)
      file(MAKE_DIRECTORY "${_dir}")
      file(COPY_FILE "${src}/${_rel}" "${_target}")
      # As the client writes them: the files hold device credentials.
      file(CHMOD "${_target}" PERMISSIONS OWNER_READ OWNER_WRITE)
      set(_record "${_new}")
    endif()
    if(NOT _record STREQUAL "")
      string(APPEND _out "${_rel}=${_record}\n")
    endif()
  endforeach()
  file(WRITE "${_manifest}.tmp" "${_out}")
  file(RENAME "${_manifest}.tmp" "${_manifest}")
endfunction()
