# The version box reads the test executable's own version note and copies the
# backup and remote-configuration stand-ins, whose notes it reads too.
ovx_version_note(tst_versionbox)
add_dependencies(tst_versionbox arkivo_sim configure_sim)
