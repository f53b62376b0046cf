# The version reader reads the stand-ins we build; the crash handler test runs
# a helper program that installs the handler and raises a signal.
add_dependencies(tst_fileversion arkivo_sim configure_sim)
target_compile_definitions(tst_fileversion PRIVATE
  OVX_ARKIVO_FILE="$<TARGET_FILE:arkivo_sim>"
  OVX_CONFIGURE_FILE="$<TARGET_FILE:configure_sim>"
  OVX_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} OVX_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  OVX_VERSION_PATCH=${PROJECT_VERSION_PATCH} OVX_VERSION_TWEAK=${PROJECT_VERSION_TWEAK})

add_executable(ovx_crash_helper "${CMAKE_CURRENT_LIST_DIR}/CrashHelper.cpp")
target_link_libraries(ovx_crash_helper PRIVATE ovx_os)
add_dependencies(tst_crashhandler ovx_crash_helper)
target_compile_definitions(tst_crashhandler PRIVATE OVX_CRASH_HELPER="$<TARGET_FILE:ovx_crash_helper>")
