# The TV-wall page runs in a real main window whose device services load the
# SDK stand-ins of the SDK folder beside the executables (build/bin/SDK).
target_link_libraries(tst_tvwallpage PRIVATE ovx_standins_headers ovx_videopane)
add_dependencies(tst_tvwallpage sdk_layout)
# The Business-tab run starts this test's executable as the whole client in a
# temporary tree: the start-up (app), the SDK stand-ins and the backup
# stand-in must be built.
target_link_libraries(tst_tvwallclient PRIVATE app ovx_standins_headers ovx_videopane)
add_dependencies(tst_tvwallclient sdk_layout arkivo_sim)
set_tests_properties(tst_tvwallclient PROPERTIES TIMEOUT 600)
