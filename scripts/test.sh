#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds confdev, the simulator, every test and the benchmarks (installing what Debian packages they need)
# and runs the tests through CTest; the benchmarks are only built, so that they keep compiling.
# As root the whole suite runs inside a private network namespace with only loopback up, so nothing
# a test sends can reach this machine's real network; tests that need a network build it in there.
# Usage: scripts/test.sh [--sanitize] [ctest options...]
#   --sanitize  builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
#               and runs the same suite there; any finding fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh
build=$confdev_build
sanitize_args=
if [ "${1:-}" = --sanitize ]; then
  shift
  build=$confdev_build-asan
  export CONFDEV_BUILD_DIR=$build
  sanitize_args=-DCONFDEV_SANITIZE=ON
  export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
CONFDEV_CMAKE_ARGS="-DCONFDEV_BUILD_TESTS=ON -DCONFDEV_BUILD_DEVSIM=ON -DCONFDEV_BUILD_BENCH=ON $sanitize_args ${CONFDEV_CMAKE_ARGS:-}" \
  scripts/setup.sh socat iproute2 util-linux clang libclang-rt-14-dev desktop-file-utils dpkg-dev file lintian appstream fonts-noto-cjk poppler-utils \
    ansible-core openssh-server openssh-client python3-pytest python3-voluptuous ansible-lint mosquitto

jobs=$(nproc)
ctest_cmd=(ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" "$@")
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net -- bash -c 'ip link set lo up && exec "$@"' bash "${ctest_cmd[@]}"
fi
echo "Not root: tests that need network namespaces skip (they fail under CI=true)."
exec "${ctest_cmd[@]}"
