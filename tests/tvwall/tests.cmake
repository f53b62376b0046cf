# The TV-wall page runs in a real main window whose device services load the
# SDK stand-ins of the SDK folder beside the executables (build/bin/SDK).
target_link_libraries(tst_tvwallpage PRIVATE ovx_standins_headers ovx_videopane)
add_dependencies(tst_tvwallpage sdk_layout)
