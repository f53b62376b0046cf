# The start-up tests run the client's executables from a temporary tree: the
# client itself, the SDK stand-ins and the backup stand-in must be built.
foreach(_t tst_clientstart tst_clientstartskin tst_clientstorage tst_clientsettings tst_clientalarms)
  add_dependencies(${_t} ovxclient sdk_layout arkivo_sim)
  target_compile_definitions(${_t} PRIVATE OVX_CLIENT_EXECUTABLE="$<TARGET_FILE:ovxclient>")
endforeach()
set_tests_properties(tst_clientstart tst_clientstorage tst_clientsettings PROPERTIES TIMEOUT 600)
# The smoke run reads the stand-ins' test pictures out of the live panes.
target_link_libraries(tst_clientstart PRIVATE ovx_standins_headers ovx_videopane)
target_link_libraries(tst_clientstorage PRIVATE ovx_standins_headers ovx_videopane)
target_link_libraries(tst_clientsettings PRIVATE ovx_standins_headers)
# The alarm run raises alarms through the network SDK stand-in's controls.
set_tests_properties(tst_clientalarms PROPERTIES TIMEOUT 300)
target_link_libraries(tst_clientalarms PRIVATE ovx_standins_headers)
# A manual recording played back locally: the client's libraries over the
# stand-ins, reading the test pictures out of the panes.
add_dependencies(tst_clientrecordplay sdk_layout arkivo_sim)
target_link_libraries(tst_clientrecordplay PRIVATE ovx_standins_headers ovx_videopane)
set_tests_properties(tst_clientrecordplay PROPERTIES TIMEOUT 300)
# The default-data run starts this executable as the client in a temporary
# tree and reads the stand-ins' pictures out of its panes.
target_link_libraries(tst_clientdefaults PRIVATE ovx_standins_headers ovx_videopane)
add_dependencies(tst_clientdefaults sdk_layout arkivo_sim)
set_tests_properties(tst_clientdefaults PROPERTIES TIMEOUT 600)
# The markup-name run plants names in a client tree and raises an alarm
# through the network SDK stand-in's controls.
add_dependencies(tst_markupnames sdk_layout arkivo_sim)
target_link_libraries(tst_markupnames PRIVATE ovx_standins_headers)
set_tests_properties(tst_markupnames PROPERTIES TIMEOUT 300)
# The texts run starts this executable as the client in a temporary tree.
add_dependencies(tst_clienttexts sdk_layout arkivo_sim)
target_link_libraries(tst_clienttexts PRIVATE ovx_standins_headers ovx_videopane)
set_tests_properties(tst_clienttexts PROPERTIES TIMEOUT 300)
# The pop-up run types into the whole client on the default data while the
# stand-in's scheduled alarm brings the pop-up.
add_dependencies(tst_popupkeys sdk_layout arkivo_sim)
target_link_libraries(tst_popupkeys PRIVATE ovx_standins_headers)
set_tests_properties(tst_popupkeys PROPERTIES TIMEOUT 300)
# Two client trees on one backup port: the client's libraries run as the
# client in temporary trees beside the SDK and backup stand-ins.
add_dependencies(tst_backuptwoclients sdk_layout arkivo_sim)
target_link_libraries(tst_backuptwoclients PRIVATE ovx_standins_headers)
set_tests_properties(tst_backuptwoclients PROPERTIES TIMEOUT 600)
# The abnormal-end run starts this executable as the client in a temporary tree.
add_dependencies(tst_childend sdk_layout arkivo_sim)
# The tree-opens run starts this executable as the client in a temporary tree
# and reads the stand-ins' pictures out of its panes.
add_dependencies(tst_treeopens sdk_layout arkivo_sim)
target_link_libraries(tst_treeopens PRIVATE ovx_standins_headers ovx_videopane)
set_tests_properties(tst_treeopens PROPERTIES TIMEOUT 300)
# The group run kills a child client and starts it again in a temporary tree.
add_dependencies(tst_groupsclient sdk_layout arkivo_sim)
target_link_libraries(tst_groupsclient PRIVATE ovx_standins_headers)
set_tests_properties(tst_groupsclient PROPERTIES TIMEOUT 300)
# The unwritable-folders run starts this executable as the client in a
# temporary tree and reads the stand-ins' pictures out of its panes.
add_dependencies(tst_clientfailures sdk_layout arkivo_sim)
target_link_libraries(tst_clientfailures PRIVATE ovx_standins_headers ovx_videopane)
set_tests_properties(tst_clientfailures PROPERTIES TIMEOUT 300)
# The unsaved-map run starts this executable as the client in a temporary
# tree and closes it three ways.
add_dependencies(tst_closeunsaved sdk_layout arkivo_sim)
set_tests_properties(tst_closeunsaved PROPERTIES TIMEOUT 300)
# The dialog-keys run types into dialogs of the whole client on the default
# data.
add_dependencies(tst_dialogkeys sdk_layout arkivo_sim)
target_link_libraries(tst_dialogkeys PRIVATE ovx_standins_headers)
set_tests_properties(tst_dialogkeys PROPERTIES TIMEOUT 300)
