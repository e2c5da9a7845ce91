# SPDX-License-Identifier: Apache-2.0
find_package(Qt5 5.15 REQUIRED COMPONENTS LinguistTools)

# The real main.cpp with a probe that prints the window's title, for the language chosen at start-up.
add_executable(confdev-titleprobe ${CMAKE_SOURCE_DIR}/main.cpp ${CMAKE_CURRENT_SOURCE_DIR}/probe/titleprobe.cpp)
target_link_libraries(confdev-titleprobe PRIVATE confdevcore)
add_dependencies(tst_translations confdev-titleprobe)
target_compile_definitions(tst_translations PRIVATE CONFDEV_TITLEPROBE_PATH="$<TARGET_FILE:confdev-titleprobe>"
                                                    CONFDEV_LUPDATE_PATH="$<TARGET_FILE:Qt5::lupdate>")
