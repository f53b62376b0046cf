# The business-tab run starts this test's executable as the whole client in a
# temporary tree: the start-up (app), the SDK stand-ins and the backup
# stand-in must be built.
target_link_libraries(tst_businessclient PRIVATE app)
add_dependencies(tst_businessclient sdk_layout arkivo_sim)
set_tests_properties(tst_businessclient PROPERTIES TIMEOUT 600)
target_link_libraries(tst_storagebackup PRIVATE app ovx_standins_headers)
add_dependencies(tst_storagebackup sdk_layout arkivo_sim)
set_tests_properties(tst_storagebackup PROPERTIES TIMEOUT 600)
target_link_libraries(tst_arkivorecording PRIVATE ovx_standins_headers Qt5::Network)
add_dependencies(tst_arkivorecording sdk_layout arkivo_sim)
