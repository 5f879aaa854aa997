#!/bin/sh
# Builds the libFuzzer targets of tests/fuzz with clang in build-fuzz/ and runs each for a while,
# starting from its seed corpus in tests/fuzz/corpus/<name>/ (new inputs go to a work corpus
# under build-fuzz/, so the seeds stay small). Not part of CI.
#
#   scripts/fuzz.sh [SECONDS_EACH] [TARGET...]     default: 60 seconds, every target
#
# A crash leaves its input as build-fuzz/artifacts/<target>/crash-* and the script exits non-zero
# after the other targets ran. Needs clang and libclang-rt-14-dev (or the version's equivalent).
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-"pop3 mime html records sums tarif setup_blocks"}
build=build-fuzz

if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUV_FUZZ=ON \
        ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER}
fi
for t in $targets; do
    cmake --build "$build" --target "fuzz_$t"
done

failed=""
for t in $targets; do
    work="$build/corpus/$t"
    artifacts="$build/artifacts/$t"
    mkdir -p "$work" "$artifacts"
    echo "== fuzz_$t for $seconds s"
    if ! ASAN_OPTIONS=detect_leaks=1 "$build/bin/fuzz_$t" -max_total_time="$seconds" -max_len=65536 \
            -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/" \
            "$work" "tests/fuzz/corpus/$t" 2>"$build/fuzz_$t.log"; then
        failed="$failed $t"
        tail -n 40 "$build/fuzz_$t.log"
    else
        grep -E "stat::number_of_executed_units|stat::new_units_added" "$build/fuzz_$t.log" || true
    fi
done
if [ -n "$failed" ]; then
    echo "faults found in:$failed (inputs under $build/artifacts/)"
    exit 1
fi
