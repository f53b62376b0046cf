# The access-rule test compiles a fixture with the project's compiler and the
# include folders that a file linking core sees (a response file written at
# generation time).
file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/tst_devicerecordaccess.rsp"
  CONTENT "-I$<JOIN:$<TARGET_PROPERTY:tst_devicerecordaccess,INCLUDE_DIRECTORIES>,\n-I>\n")
target_compile_definitions(tst_devicerecordaccess PRIVATE
  OVX_CXX_COMPILER="${CMAKE_CXX_COMPILER}"
  OVX_ACCESS_RESPONSE_FILE="${CMAKE_CURRENT_BINARY_DIR}/tst_devicerecordaccess.rsp")
