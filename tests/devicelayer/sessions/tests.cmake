# The live-video tests (these and the decode channel test of the media
# folder) drive the SDK stand-ins of the SDK folder beside the executables
# (build/bin/SDK) and draw into real video panes; the file-name test reads
# the shipped language file from ../Language.
foreach(_t tst_decodechannel tst_realplaysession)
  if(TARGET ${_t})
    add_dependencies(${_t} sdk_layout)
    target_link_libraries(${_t} PRIVATE ovx_videopane ovx_standins_headers)
  endif()
endforeach()
if(TARGET tst_livefilenames)
  add_dependencies(tst_livefilenames runtime_language)
endif()
