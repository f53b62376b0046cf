# The page test reads the skin pictures its style sheets name.
add_dependencies(tst_systemmanagepage runtime_resources)
