# The real main.cpp, with a probe that ends its event loop with a known code.
add_executable(confdev-exitprobe ${CMAKE_SOURCE_DIR}/main.cpp ${CMAKE_CURRENT_SOURCE_DIR}/probe/exitprobe.cpp)
target_link_libraries(confdev-exitprobe PRIVATE confdevcore)
add_dependencies(tst_main confdev-exitprobe)
target_compile_definitions(tst_main PRIVATE CONFDEV_EXITPROBE_PATH="$<TARGET_FILE:confdev-exitprobe>")
