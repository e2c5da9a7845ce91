# SPDX-License-Identifier: Apache-2.0
add_dependencies(tst_clieth confdev-cli)
target_compile_definitions(tst_clieth PRIVATE CONFDEV_CLI_PATH="$<TARGET_FILE:confdev-cli>")
