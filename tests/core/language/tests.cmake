# The catalogue test reads the shipped language file from ../Language.
add_dependencies(tst_initlanguage runtime_language)
