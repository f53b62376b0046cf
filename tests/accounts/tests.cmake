# The page test reads the skin pictures its style sheets name.
add_dependencies(tst_systemmanagepage runtime_resources)
# The whole client in a temporary tree over the stand-ins: the client's
# libraries, the SDK layout and the backup stand-in.
target_link_libraries(tst_accountsclient PRIVATE app ovx_standins_headers)
add_dependencies(tst_accountsclient sdk_layout arkivo_sim)
set_tests_properties(tst_accountsclient PROPERTIES TIMEOUT 300)
