#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the fuzz targets with clang, or fuzzes one of them seeded with worked examples.
# Usage: tests/fuzz/fuzz.sh build <build dir> [frame-check seed]
#        tests/fuzz/fuzz.sh run <build dir> <target> <seconds> [extra libFuzzer options...]
# Targets: fuzz_decodereplyframe (reply datagrams), fuzz_registeranalysis (register blocks and completions).
# The test suite runs each for a few seconds; the long runs are in the README.
# An input that makes the target allocate more than 8 MiB at once, or the process grow past 1 GiB
# (AddressSanitizer's quarantine takes 256 MiB of that), is a finding like a crash.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
mode=$1
build=$2

if [ "$mode" = build ]; then
  seed=${3:-0x5A3C}
  cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCONFDEV_FRAME_CHECK_SEED="$seed" \
    -DCONFDEV_QT_VERSION="${CONFDEV_QT_VERSION:-5}" >/dev/null
  cmake --build "$build" -j"$(($(nproc) < 6 ? $(nproc) : 6))" >/dev/null
  exit 0
fi
[ "$mode" = run ] || { echo "usage: $0 build|run <build dir> ..." >&2; exit 2; }
target=$3
seconds=$4
shift 4

corpus="$build/corpus-$target"
mkdir -p "$corpus"
case "$target" in
fuzz_decodereplyframe)
  # Reply bodies (id bytes and blocks; the target adds header and check) and whole frames from the
  # worked examples: one read block, two read blocks, byte count 7, read and write exceptions, a write
  # whose byte count disagrees, one that claims 65535 registers, and a frame with a broken check.
  id='\x01\x23\x45\x67\x89\xab\xcd\xef\x01\x23\x45\x67'
  read1='\x06\x01\x03\xa0\x00\x00\x01\x05\x01\x03\x02\x12\x34'
  printf "$id$read1" >"$corpus/read-one-register"
  printf "$id$read1"'\x06\x02\x03\xa1\x00\x00\x02\x07\x02\x03\x04\x00\x01\x00\x02' >"$corpus/two-read-blocks"
  printf "$id"'\x06\x01\x03\xa0\x00\x00\x04\x0a\x01\x03\x07\x00\x01\x00\x02\x00\x03\xff' >"$corpus/byte-count-7"
  printf "$id"'\x06\x01\x03\xa0\x00\x00\x23\x03\x01\x83\x02' >"$corpus/read-exception"
  printf "$id"'\x0b\x01\x10\x05\x15\x00\x02\x04\x12\x34\xab\xcd\x03\x01\x90\x04' >"$corpus/write-exception"
  printf "$id"'\x0b\x01\x10\x05\x15\x00\x02\x05\x12\x34\xab\xcd\x06\x01\x10\x05\x15\x00\x02' >"$corpus/write-byte-count-off"
  printf "$id"'\x07\x01\x10\x05\x15\xff\xff\x00\x02\x01\x10' >"$corpus/write-claiming-65535"
  printf 'JX\x00'"$id$read1"'\x00\x00' >"$corpus/bad-check"
  ;;
fuzz_registeranalysis)
  # Completion streams need no worked seeds: most bytes pick a block of the map with its own count,
  # and the fuzzer finds the version and identification words by itself.
  printf '\x00' >"$corpus/one-write"
  ;;
*)
  echo "unknown fuzz target $target" >&2
  exit 2
  ;;
esac

"$build/$target" -max_total_time="$seconds" -max_len=8192 -malloc_limit_mb=8 -rss_limit_mb=1024 \
  -artifact_prefix="$build/$target-" -print_final_stats=1 "$@" "$corpus"
