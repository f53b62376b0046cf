# The host loads the Configure stand-in with dlopen, as the client does; the
# end-to-end case reaches the network stand-ins of the SDK folder.
add_dependencies(tst_subremotecfg configure_sim sdk_layout)
target_link_libraries(tst_subremotecfg PRIVATE ovx_standins_headers ovx_videopane)
target_compile_definitions(tst_subremotecfg PRIVATE OVX_CONFIGURE_LIBRARY="$<TARGET_FILE:configure_sim>")
