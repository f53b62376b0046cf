# The alarm pages' tests use the shared device tree model of the main window.
foreach(_t tst_alarmsourcelist tst_alarmlinkagepage)
  if(TARGET ${_t})
    target_link_libraries(${_t} PRIVATE mainwindow)
  endif()
endforeach()
# The pop-up's test reads the panes of the video window library.
if(TARGET tst_alarmvideodlg)
  target_link_libraries(tst_alarmvideodlg PRIVATE ovx_videopane)
endif()
