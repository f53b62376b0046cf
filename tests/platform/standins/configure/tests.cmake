# The Configure stand-in is loaded with dlopen, as the client loads it.
add_dependencies(tst_configurelib configure_sim)
target_link_libraries(tst_configurelib PRIVATE Qt5::Widgets ${CMAKE_DL_LIBS})
target_compile_definitions(tst_configurelib PRIVATE OVX_CONFIGURE_LIBRARY="$<TARGET_FILE:configure_sim>")
