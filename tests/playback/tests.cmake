# The client run starts this executable as the client in a temporary tree:
# the SDK stand-ins and the backup stand-in must be built, and it links the
# whole start-up.
target_link_libraries(tst_playbackclient PRIVATE app ovx_standins_headers ovx_videopane)
add_dependencies(tst_playbackclient sdk_layout arkivo_sim)
set_tests_properties(tst_playbackclient PROPERTIES TIMEOUT 300)
# The download list and pane tests read the shipped catalogue from ../Language.
add_dependencies(tst_downloadlist runtime_language)
add_dependencies(tst_playbackpanes runtime_language)
