#!/usr/bin/env bash
# Builds confdev and every test (installing what Debian packages they need) and runs them through CTest.
# As root the whole suite runs inside a private network namespace with only loopback up, so nothing
# a test sends can reach this machine's real network; tests that need a network build it in there.
# Usage: scripts/test.sh [--sanitize] [ctest options...]
#   --sanitize  builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
#               and runs the same suite there; any finding fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
if [ "${1:-}" = --sanitize ]; then
  shift
  build=build-asan
  export CONFDEV_BUILD_DIR=$build
  export CONFDEV_CMAKE_ARGS="${CONFDEV_CMAKE_ARGS:-} -DCONFDEV_SANITIZE=ON"
  export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
scripts/setup.sh socat iproute2 util-linux clang libclang-rt-14-dev desktop-file-utils dpkg-dev file

jobs=$(nproc)
ctest_cmd=(ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" "$@")
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net -- bash -c 'ip link set lo up && exec "$@"' bash "${ctest_cmd[@]}"
fi
echo "Not root: tests that need network namespaces skip (they fail under CI=true)."
exec "${ctest_cmd[@]}"
