# The renderer tests draw into real video panes.
target_link_libraries(tst_qimagerender PRIVATE ovx_videopane)
target_link_libraries(tst_newplayer PRIVATE ovx_videopane)
target_link_libraries(tst_ddrawrander PRIVATE ovx_videopane)
