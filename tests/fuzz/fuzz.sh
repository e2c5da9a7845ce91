#!/usr/bin/env bash
# Builds the reply decoder's fuzz target with clang and fuzzes it, seeded with the worked frames.
# Usage: tests/fuzz/fuzz.sh <build dir> <seconds> [frame-check seed] [extra libFuzzer options...]
# The test suite runs it for a few seconds; for real fuzzing run it for hours, for example
#   tests/fuzz/fuzz.sh build/fuzz 3600 0x5A3C -jobs=8 -workers=8
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
seconds=$2
seed=${3:-0x5A3C}
shift $(($# < 3 ? $# : 3))

cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCONFDEV_FRAME_CHECK_SEED="$seed" \
  -DCONFDEV_QT_VERSION="${CONFDEV_QT_VERSION:-5}" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

# Reply bodies (id bytes and blocks; the target adds header and check) and whole frames from the
# worked examples: one read block, two read blocks, byte count 7, read and write exceptions, a write
# whose byte count disagrees, and a frame with a broken check.
corpus="$build/corpus"
mkdir -p "$corpus"
id='\x01\x23\x45\x67\x89\xab\xcd\xef\x01\x23\x45\x67'
read1='\x06\x01\x03\xa0\x00\x00\x01\x05\x01\x03\x02\x12\x34'
printf "$id$read1" >"$corpus/read-one-register"
printf "$id$read1"'\x06\x02\x03\xa1\x00\x00\x02\x07\x02\x03\x04\x00\x01\x00\x02' >"$corpus/two-read-blocks"
printf "$id"'\x06\x01\x03\xa0\x00\x00\x04\x0a\x01\x03\x07\x00\x01\x00\x02\x00\x03\xff' >"$corpus/byte-count-7"
printf "$id"'\x06\x01\x03\xa0\x00\x00\x23\x03\x01\x83\x02' >"$corpus/read-exception"
printf "$id"'\x0b\x01\x10\x05\x15\x00\x02\x04\x12\x34\xab\xcd\x03\x01\x90\x04' >"$corpus/write-exception"
printf "$id"'\x0b\x01\x10\x05\x15\x00\x02\x05\x12\x34\xab\xcd\x06\x01\x10\x05\x15\x00\x02' >"$corpus/write-byte-count-off"
printf 'JX\x00'"$id$read1"'\x00\x00' >"$corpus/bad-check"

"$build/fuzz_decodereplyframe" -max_total_time="$seconds" -artifact_prefix="$build/" -print_final_stats=1 "$@" "$corpus"
