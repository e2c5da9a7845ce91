#!/usr/bin/env bash
# Shows the real main window under Xvfb, connects it over a pseudo-terminal pair to a simulated module,
# reads the module and writes what the screen shows of the window to docs/screenshot.png.
# Usage: scripts/screenshot.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}

if [ "${CONFDEV_SCREENSHOT_INSIDE:-}" != 1 ]; then
  CONFDEV_CMAKE_ARGS="-DCONFDEV_BUILD_DEVSIM=ON ${CONFDEV_CMAKE_ARGS:-}" scripts/setup.sh socat xvfb xauth imagemagick fonts-noto-cjk
  mkdir -p "$(dirname "$out")"
  CONFDEV_SCREENSHOT_INSIDE=1 exec xvfb-run -a -s "-screen 0 1600x900x24 -nolisten tcp" "$0" "$out"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 30 s for a file to exist and, when a pattern is given, to contain it.
wait_for() {
  for _ in $(seq 300); do
    if [ -e "$1" ] && { [ -z "${2:-}" ] || grep -q "$2" "$1"; }; then return 0; fi
    sleep 0.1
  done
  echo "screenshot: timed out waiting for $1 ${2:-}" >&2
  return 1
}

socat pty,raw,echo=0,link="$work/ttyUSB0" pty,raw,echo=0,link="$work/module" 2>/dev/null &
pids+=($!)
wait_for "$work/ttyUSB0"
wait_for "$work/module"

build/tools/devsim/confdev-devsim --serial "$work/module" --model QV-IOM-100 >/dev/null 2>"$work/devsim.err" &
pids+=($!)
wait_for "$work/devsim.err" ready

QT_QPA_PLATFORM=xcb build/tools/screenshot/confdev-screenshot "$work/ttyUSB0" >"$work/window" 2>"$work/tool.err" &
pids+=($!)
wait_for "$work/window" '^window '
window=$(sed -n 's/^window //p' "$work/window")
# Let the last repaint reach the screen.
sleep 1
import -window "$window" "$out"
echo "wrote $out"
