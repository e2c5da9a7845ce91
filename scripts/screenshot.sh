#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Shows the real main window under Xvfb on a 1366 x 768 screen, connects it over a pseudo-terminal pair to a
# simulated module, reads the module and writes what the screen shows of the window: in Chinese to
# docs/screenshot.png and in English to docs/screenshot-en.png, maximised with the traffic view open to
# docs/screenshot-traffic.png and docs/screenshot-traffic-en.png; as root also the batch dialog
# (scripts/screenshot-batch.sh) to docs/screenshot-batch.png.
# Usage: scripts/screenshot.sh [output-directory]
set -euo pipefail
cd "$(dirname "$0")/.."
outdir=${1:-docs}

if [ "${CONFDEV_SCREENSHOT_INSIDE:-}" != 1 ]; then
  CONFDEV_CMAKE_ARGS="-DCONFDEV_BUILD_DEVSIM=ON ${CONFDEV_CMAKE_ARGS:-}" scripts/setup.sh socat xvfb xauth imagemagick fonts-noto-cjk
  mkdir -p "$outdir"
  CONFDEV_SCREENSHOT_INSIDE=1 xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" "$0" "$outdir"
  # The batch dialog needs a segment of simulated modules, which takes network namespaces and so root.
  if [ "$(id -u)" -eq 0 ]; then
    exec scripts/screenshot-batch.sh "$outdir/screenshot-batch.png"
  fi
  echo "screenshot: not root, so no picture of the batch dialog (scripts/screenshot-batch.sh)"
  exit 0
fi

work=$(mktemp -d)
pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}
cleanup() {
  stop_all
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

# shoot <zh|en> <output.png> [traffic]: a fresh line, module and settings folder for each picture.
shoot() {
  local run="$work/$1${3:-}"
  mkdir -p "$run"
  socat pty,raw,echo=0,link="$run/ttyUSB0" pty,raw,echo=0,link="$run/module" 2>/dev/null &
  pids+=($!)
  wait_for "$run/ttyUSB0"
  wait_for "$run/module"

  build/tools/devsim/confdev-devsim --serial "$run/module" --model QV-IOM-100 >/dev/null 2>"$run/devsim.err" &
  pids+=($!)
  wait_for "$run/devsim.err" ready

  HOME="$run" XDG_CONFIG_HOME="$run/config" CONFDEV_SHOT_TRAFFIC=$([ -n "${3:-}" ] && echo 1 || echo 0) \
    QT_QPA_PLATFORM=xcb build/tools/screenshot/confdev-screenshot "$run/ttyUSB0" --lang "$1" >"$run/window" 2>"$run/tool.err" &
  pids+=($!)
  wait_for "$run/window" '^window '
  local window
  window=$(sed -n 's/^window //p' "$run/window")
  # Let the last repaint reach the screen.
  sleep 1
  import -window "$window" "$2"
  echo "wrote $2"
  stop_all
}

shoot zh "$outdir/screenshot.png"
shoot en "$outdir/screenshot-en.png"
shoot zh "$outdir/screenshot-traffic.png" traffic
shoot en "$outdir/screenshot-traffic-en.png" traffic
