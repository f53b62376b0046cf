# The manager loads real libraries: the player stand-in serves as a library
# that loads (and, catalogued as a network SDK, one that lacks every export).
add_dependencies(tst_sdkmanager playsdk_sim)
target_compile_definitions(tst_sdkmanager PRIVATE PLAYSDK_SIM_PATH="$<TARGET_FILE:playsdk_sim>")
add_dependencies(tst_sdkmanager sdk_layout)
