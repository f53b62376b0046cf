# The pane is a static library of its own; only the tests that use it link it.
target_link_libraries(tst_videopane PRIVATE ovx_videopane)
