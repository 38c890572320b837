#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a given time, several at once, each from its corpus
# in the build folder and the seed inputs of its source folder (fuzz/seeds/TARGET), then prints a
# table: target, executions, seconds, findings (files libFuzzer left in the findings folder).
# Exit status 1 when any target found something or ended abnormally.
#   tools/run_fuzz.sh BUILD_FOLDER SECONDS JOBS
set -u
build=${1:?fuzz build folder}
seconds=${2:?seconds per target}
jobs=${3:-1}
logs=$build/fuzz-logs
findings=$build/findings
mkdir -p "$logs" "$findings"

run_one() {
    local f=$1 name seeds
    name=$(basename "$f")
    mkdir -p "$build/corpus/$name" "$findings/$name"
    seeds=$(find . -path "./$build" -prune -o -type d -path "*/fuzz/seeds/$name" -print | head -n 1)
    "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$findings/$name/" "$build/corpus/$name" $seeds \
        > "$logs/$name.log" 2>&1
    echo $? > "$logs/$name.rc"
}
export -f run_one
export build seconds logs findings

targets=$(find "$build" -type f -name 'fuzz_*' -perm -u+x -not -path "*/corpus/*" -not -path "*/findings/*" | sort)
[ -n "$targets" ] || { echo "no fuzz targets in $build" >&2; exit 1; }
echo "$targets" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}

status=0
printf '%-34s %14s %8s %9s\n' target executions seconds findings
for f in $targets; do
    name=$(basename "$f")
    done_line=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$logs/$name.log" | tail -n 1)
    runs=$(echo "$done_line" | awk '{print $2}')
    secs=$(echo "$done_line" | awk '{print $5}')
    found=$(find "$findings/$name" -type f | wc -l)
    rc=$(cat "$logs/$name.rc" 2>/dev/null || echo '?')
    printf '%-34s %14s %8s %9s\n' "$name" "${runs:-?}" "${secs:-?}" "$found"
    if [ "$found" != 0 ] || [ "$rc" != 0 ] || [ -z "$done_line" ]; then
        echo "   see $logs/$name.log (exit $rc)"
        status=1
    fi
done
exit $status
