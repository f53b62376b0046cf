# The live pages run in a real main window whose device services load the SDK
# stand-ins of the SDK folder beside the executables (build/bin/SDK).
target_link_libraries(tst_livepages PRIVATE ovx_standins_headers ovx_videopane)
add_dependencies(tst_livepages sdk_layout)
