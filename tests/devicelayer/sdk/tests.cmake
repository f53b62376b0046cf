# The DDNS client loads the DDNS stand-in straight from its build output (the
# table file DdnsTable.ini lies beside it).
add_dependencies(tst_ddnsclient ddns_sim)
target_compile_definitions(tst_ddnsclient PRIVATE OVX_DDNS_SIM_LIBRARY="$<TARGET_FILE:ddns_sim>")
