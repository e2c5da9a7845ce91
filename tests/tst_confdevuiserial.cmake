# A second program that keeps a serial port open, for the "port in use" case.
add_executable(confdev-portholder ${CMAKE_CURRENT_SOURCE_DIR}/probe/portholder.cpp)
target_link_libraries(confdev-portholder PRIVATE Qt5::Core Qt5::SerialPort)
add_dependencies(tst_confdevuiserial confdev-portholder)
target_compile_definitions(tst_confdevuiserial PRIVATE CONFDEV_PORTHOLDER_PATH="$<TARGET_FILE:confdev-portholder>")
