# The live front's road test loads the SDK stand-ins of the SDK folder beside
# the executables (build/bin/SDK) through the real catalogue and shows their
# pictures in video panes.
target_link_libraries(tst_livefrontroad PRIVATE ovx_standins_headers ovx_videopane)
add_dependencies(tst_livefrontroad sdk_layout)
# The playback front drives the decode channels of the player stand-ins.
target_link_libraries(tst_playbackhandle PRIVATE ovx_standins_headers ovx_videopane)
add_dependencies(tst_playbackhandle sdk_layout)
# The live front's tests compare the panes' reasons in the shipped catalogue's words.
add_dependencies(tst_realplayhandle runtime_language)
