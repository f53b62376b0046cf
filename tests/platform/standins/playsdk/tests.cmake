# The stand-in player library is loaded with dlopen straight from its build
# output, as the client loads a vendor's library.
add_dependencies(tst_playsdksim playsdk_sim)
target_compile_definitions(tst_playsdksim PRIVATE PLAYSDK_SIM_PATH="$<TARGET_FILE:playsdk_sim>")
target_link_libraries(tst_playsdksim PRIVATE Qt5::Gui)
add_dependencies(tst_simfileplayer playsdk_sim)
target_compile_definitions(tst_simfileplayer PRIVATE PLAYSDK_SIM_PATH="$<TARGET_FILE:playsdk_sim>")
# The shared test loader (tests/support/StandinLibrary.h) loads through the
# client's own loader.
target_link_libraries(tst_simfileplayer PRIVATE ovx_os)
