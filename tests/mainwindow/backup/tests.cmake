# The backup client starts the backup stand-in beside the test (build/bin).
add_dependencies(tst_backupclient arkivo_sim)
target_link_libraries(tst_backupclient PRIVATE ovx_standins_headers)
