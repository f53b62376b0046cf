# The end-to-end road test loads the SDK stand-ins of the SDK folder beside
# the executables (build/bin/SDK) through the real catalogue and drives them
# through their control headers.
target_link_libraries(tst_messageroadlive PRIVATE ovx_standins_headers ovx_videopane)
add_dependencies(tst_messageroadlive sdk_layout)
# The main window starts the backup stand-in beside the test (build/bin) and
# waits for it at its close.
add_dependencies(tst_mainwidgetbackup arkivo_sim)
target_link_libraries(tst_mainwidgetbackup PRIVATE ovx_standins_headers)
# The close-down test starts the main window with its device services (the
# SDK stand-ins of build/bin/SDK).
add_dependencies(tst_closedown sdk_layout)
