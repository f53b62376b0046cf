# The whole client in a temporary tree over the stand-ins: the client's
# libraries, the SDK layout and the backup stand-in.
target_link_libraries(tst_devicesclient PRIVATE app ovx_standins_headers)
add_dependencies(tst_devicesclient sdk_layout arkivo_sim)
set_tests_properties(tst_devicesclient PROPERTIES TIMEOUT 300)

# The LAN-search run: an SDK folder of its own with the network vendors 0, 4,
# 10 and 12 (laid out once every folder is read, as the default one).
set(_search_sdk "${CMAKE_BINARY_DIR}/sdk_devices_search")
# (Deferred arguments are read when the call runs, at the top directory.)
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL ovx_sdk_layout devices_search_sdk "${CMAKE_BINARY_DIR}/sdk_devices_search"
  NET_VENDORS 0 4 10 12 CATALOGUE 0 4 10 12 PLAY_VENDORS 0 DECODE 0=0 4=0 10=0 12=0)
target_link_libraries(tst_devicesearchclient PRIVATE app ovx_standins_headers)
add_dependencies(tst_devicesearchclient sdk_layout arkivo_sim devices_search_sdk)
target_compile_definitions(tst_devicesearchclient PRIVATE OVX_DEVICES_SEARCH_SDK="${_search_sdk}")
set_tests_properties(tst_devicesearchclient PROPERTIES TIMEOUT 300)
