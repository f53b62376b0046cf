# The log-in module test drives the network SDK stand-ins of the SDK folder
# beside the executables (build/bin/SDK) and the DDNS stand-in.
add_dependencies(tst_logindevicemdl sdk_layout ddns_sim)
target_compile_definitions(tst_logindevicemdl PRIVATE OVX_DDNS_SIM_LIBRARY="$<TARGET_FILE:ddns_sim>")
# These drive the stand-ins through their control headers.
target_link_libraries(tst_logindevicemdl PRIVATE ovx_standins_headers)
target_link_libraries(tst_realplaymdl PRIVATE ovx_standins_headers ovx_videopane)
add_dependencies(tst_realplaymdl sdk_layout)
target_link_libraries(tst_playbackmdl PRIVATE ovx_standins_headers ovx_videopane)
add_dependencies(tst_playbackmdl sdk_layout)
target_link_libraries(tst_configuremdl PRIVATE ovx_standins_headers)
add_dependencies(tst_configuremdl sdk_layout)
target_link_libraries(tst_devtalkmdl PRIVATE ovx_standins_headers)
add_dependencies(tst_devtalkmdl sdk_layout)
# The device-record stress test reads the network stand-ins' call logs.
target_link_libraries(tst_devicerecordstress PRIVATE ovx_standins_headers ovx_videopane)
add_dependencies(tst_devicerecordstress sdk_layout)
