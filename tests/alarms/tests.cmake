# The alarm pages' tests use the shared device tree model of the main window.
foreach(_t tst_alarmsourcelist tst_alarmlinkagepage)
  if(TARGET ${_t})
    target_link_libraries(${_t} PRIVATE mainwindow)
  endif()
endforeach()
