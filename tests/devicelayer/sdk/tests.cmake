# The manager loads real libraries: the player stand-in serves as a library
# that loads (and, catalogued as a network SDK, one that lacks every export).
add_dependencies(tst_sdkmanager playsdk_sim)
target_compile_definitions(tst_sdkmanager PRIVATE PLAYSDK_SIM_PATH="$<TARGET_FILE:playsdk_sim>")
add_dependencies(tst_sdkmanager sdk_layout)

# The DDNS client loads the DDNS stand-in straight from its build output (the
# table file DdnsTable.ini lies beside it).
add_dependencies(tst_ddnsclient ddns_sim sdk_layout)
target_compile_definitions(tst_ddnsclient PRIVATE OVX_DDNS_SIM_LIBRARY="$<TARGET_FILE:ddns_sim>")
target_link_libraries(tst_ddnsclient PRIVATE ovx_standins_headers)
