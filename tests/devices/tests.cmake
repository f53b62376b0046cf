# The whole client in a temporary tree over the stand-ins: the client's
# libraries, the SDK layout and the backup stand-in.
target_link_libraries(tst_devicesclient PRIVATE app ovx_standins_headers)
add_dependencies(tst_devicesclient sdk_layout arkivo_sim)
set_tests_properties(tst_devicesclient PROPERTIES TIMEOUT 300)
