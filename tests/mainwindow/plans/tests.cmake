# The plan runner's road test loads the SDK stand-ins of the SDK folder beside
# the executables (build/bin/SDK) through the real catalogue and shows their
# pictures in a video pane.
target_link_libraries(tst_monitorprojectroad PRIVATE ovx_standins_headers ovx_videopane)
add_dependencies(tst_monitorprojectroad sdk_layout)
