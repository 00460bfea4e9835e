#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for SECONDS (default 30) on its
# checked-in seed corpus in fuzz/corpus/<target>. New corpus entries go to build/fuzz/corpus,
# inputs that break a property or crash to build/fuzz/findings; the script fails on the first.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
targets=(request_frame decode_request code_page ini_file field_copy key_value_file xml_reader date_time)
build=build/fuzz

bash scripts/prerequisites.sh

CC=clang CXX=clang++ cmake -S . -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZRD_BUILD_FUZZ=ON -DZRD_BUILD_TESTS=OFF -DZRD_BUILD_BENCH=OFF
cmake --build "${build}" -j2 --target zrd_fuzz_targets

# The targets that parse files write each input to a scratch file: memory is quicker than disk.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export UBSAN_OPTIONS=print_stacktrace=1

for target in "${targets[@]}"; do
  echo "=== fuzz_${target}: ${seconds} s ==="
  mkdir -p "${build}/corpus/${target}" "${build}/findings"
  "${build}/fuzz/fuzz_${target}" -max_total_time="${seconds}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="${build}/findings/${target}-" \
    "${build}/corpus/${target}" "fuzz/corpus/${target}"
done

# Every target ran its time without a finding (the first finding stops the script above).
echo "fuzz: ${#targets[@]} passed, 0 failed"
