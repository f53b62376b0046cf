# The stand-in tests load the libraries from the SDK folder beside them
# (build/bin/SDK) and the DDNS stand-in from its build location.
foreach(_t tst_netsdk_sim tst_simrecordings tst_sdk_standins_e2e)
  if(TARGET ${_t})
    add_dependencies(${_t} sdk_layout)
  endif()
endforeach()
if(TARGET tst_ddns_sim)
  add_dependencies(tst_ddns_sim ddns_sim)
  target_compile_definitions(tst_ddns_sim PRIVATE OVX_DDNS_SIM_LIBRARY="$<TARGET_FILE:ddns_sim>")
endif()
# The network stand-in tests load their copies through the shared test loader
# (tests/support/StandinLibrary.h), which uses the client's own loader.
target_link_libraries(tst_netsdk_sim PRIVATE ovx_os)
target_link_libraries(tst_simrecordings PRIVATE ovx_os)
# The end-to-end test reads the SDK catalogue with TinyXML.
target_link_libraries(tst_sdk_standins_e2e PRIVATE PkgConfig::TINYXML)
# The unload test loads private copies of the stand-in libraries from their
# build output.
add_dependencies(tst_standinunload netsdk_sim playsdk_sim)
target_compile_definitions(tst_standinunload PRIVATE NETSDK_SIM_PATH="$<TARGET_FILE:netsdk_sim>"
                           PLAYSDK_SIM_PATH="$<TARGET_FILE:playsdk_sim>")
