# Installs the build tree into a temporary prefix and packs it, as a user's machine would get it.
add_executable(confdev-iconprobe ${CMAKE_SOURCE_DIR}/main.cpp ${CMAKE_CURRENT_SOURCE_DIR}/probe/iconprobe.cpp)
target_link_libraries(confdev-iconprobe PRIVATE confdevcore)
add_dependencies(tst_install confdev confdev-cli confdev-iconprobe)
target_compile_definitions(tst_install PRIVATE
    CONFDEV_CMAKE_COMMAND="${CMAKE_COMMAND}"
    CONFDEV_CPACK_COMMAND="${CMAKE_CPACK_COMMAND}"
    CONFDEV_ICONPROBE_PATH="$<TARGET_FILE:confdev-iconprobe>")
