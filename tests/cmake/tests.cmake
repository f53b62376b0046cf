# The default users folder is laid out by a CMake function the test runs in
# script mode.
target_compile_definitions(tst_userdefaults PRIVATE OVX_CMAKE_COMMAND="${CMAKE_COMMAND}")
