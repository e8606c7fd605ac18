#!/bin/sh
# Builds the libFuzzer targets with clang (in build-fuzz/, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time from its seed corpus in
# fuzz/corpus/. A crash, a hang, a leak, running out of memory or a sanitizer report fails the
# run; the input that caused it is kept in build-fuzz/findings/ and its report is printed.
#
#   sh scripts/fuzz.sh [seconds per target, default 60] [target...]
#
# Prints, per target, the inputs run and the coverage reached. The corpus the run grows stays in
# build-fuzz/grown/<target>/ (the repository's seeds are only read). FUZZ_JOBS=N runs N targets at
# once (default: one per processor).
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-"fuzz_reply_frames fuzz_memory_record fuzz_data_file fuzz_settings_file
    fuzz_port_table fuzz_number_formula"}

launcher=
if command -v ccache >/dev/null 2>&1; then
    launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DBRUMACAST_FUZZ=ON \
    -DBRUMACAST_SANITIZE=address,undefined \
    -DBRUMACAST_TESTS=OFF -DBRUMACAST_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo $launcher \
    >/dev/null
started=$(date +%s)
cmake --build build-fuzz --target fuzz_targets
echo "== build in build-fuzz: $(($(date +%s) - started)) s"

out=$root/build-fuzz
rm -rf "$out/findings" "$out/logs"
mkdir -p "$out/findings" "$out/logs"
# The settings target's scratch file goes to a folder of the run's own.
TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/brumacast-fuzz-XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
# Leaks are findings; UndefinedBehaviorSanitizer stops at its first report (built so).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"

run_target() {
    name=$1
    mkdir -p "$out/grown/$name"
    # -timeout: an input that takes 10 s is a hang; -rss_limit_mb: memory is bounded.
    "$out/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$out/findings/$name-" \
        "$out/grown/$name" "$root/fuzz/corpus/$name" >"$out/logs/$name.log" 2>&1
}

# As many targets at once as there are processors; each runs its full time, so batches lose
# nothing.
jobs=${FUZZ_JOBS:-$(nproc)}
status=0
failed=""
running=0
for name in $targets; do
    run_target "$name" &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
        wait || true
        running=0
    fi
done
wait || true

printf '%-22s %12s %10s %12s %s\n' target executions "cov" "of edges" result
for name in $targets; do
    log=$out/logs/$name.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    edges=$(sed -n 's/^INFO: Loaded [0-9]* modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" |
        head -n 1)
    if grep -q '^Done [0-9]* runs' "$log" && ! ls "$out/findings/$name-"* >/dev/null 2>&1; then
        result=ok
    else
        result=FINDING
        failed="$failed $name"
        status=1
    fi
    printf '%-22s %12s %10s %12s %s\n' "$name" "${runs:-?}" "${cov:-?}" "${edges:-?}" "$result"
done
for name in $failed; do
    echo "== $name: $(ls "$out/findings/$name-"* 2>/dev/null | tr '\n' ' ')" >&2
    grep -A 30 -E 'ERROR|property broken|SUMMARY' "$out/logs/$name.log" | head -n 60 >&2
done
exit $status
