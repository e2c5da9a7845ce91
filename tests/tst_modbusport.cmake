# A second process that holds a serial port open.
add_executable(confdev-portholder ${CMAKE_CURRENT_SOURCE_DIR}/probe/portholder.cpp)
target_link_libraries(confdev-portholder PRIVATE Qt5::Core Qt5::SerialPort)
add_dependencies(tst_modbusport confdev-portholder)
target_compile_definitions(tst_modbusport PRIVATE CONFDEV_PORTHOLDER_PATH="$<TARGET_FILE:confdev-portholder>")
