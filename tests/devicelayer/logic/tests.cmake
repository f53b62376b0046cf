# The log-in module test drives the network SDK stand-ins of the SDK folder
# beside the executables (build/bin/SDK) and the DDNS stand-in.
add_dependencies(tst_logindevicemdl sdk_layout ddns_sim)
target_compile_definitions(tst_logindevicemdl PRIVATE OVX_DDNS_SIM_LIBRARY="$<TARGET_FILE:ddns_sim>")
