#!/usr/bin/env bash
# Builds confdev, the simulator, every test and the benchmarks (installing what Debian packages they need)
# and runs the tests through CTest; the benchmarks are only built, so that they keep compiling.
# As root the whole suite runs inside a private network namespace with only loopback up, so nothing
# a test sends can reach this machine's real network; tests that need a network build it in there.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/qtversion.sh
CONFDEV_CMAKE_ARGS="-DCONFDEV_BUILD_TESTS=ON -DCONFDEV_BUILD_DEVSIM=ON -DCONFDEV_BUILD_BENCH=ON ${CONFDEV_CMAKE_ARGS:-}" \
  scripts/setup.sh socat iproute2 util-linux clang libclang-rt-14-dev desktop-file-utils dpkg-dev file lintian appstream

jobs=$(nproc)
ctest_cmd=(ctest --test-dir "$confdev_build" --output-on-failure --no-tests=error -j"$jobs" "$@")
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net -- bash -c 'ip link set lo up && exec "$@"' bash "${ctest_cmd[@]}"
fi
echo "Not root: tests that need network namespaces skip (they fail under CI=true)."
exec "${ctest_cmd[@]}"
