# confdev-portholder (built for tst_modbusport) keeps a serial port open, for the "port in use" case.
add_dependencies(tst_confdevuiserial confdev-portholder)
target_compile_definitions(tst_confdevuiserial PRIVATE CONFDEV_PORTHOLDER_PATH="$<TARGET_FILE:confdev-portholder>")
