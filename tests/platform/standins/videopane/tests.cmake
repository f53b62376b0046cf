# The pane and the grid are a static library of their own; only the tests
# that use them link it.
target_link_libraries(tst_videopane PRIVATE ovx_videopane)
target_link_libraries(tst_videownd PRIVATE ovx_videopane)
# Live video of a simulated channel into a pane of the grid, through the
# device layer and the SDK stand-ins of build/bin/SDK.
target_link_libraries(tst_videownd_live PRIVATE ovx_videopane devicelayer ovx_standins_headers)
add_dependencies(tst_videownd_live sdk_layout)
