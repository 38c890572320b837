#!/usr/bin/env bash
# The objects of a build folder that wait for a step running the developer tool (the shipped
# catalogue, the conversion libraries, the projects the main window's tests open), one a line:
# the targets that need such data (the tool's own tests, the main window's, the program's main)
# compile their sources after it. A syntax-only check links no tool, so it cannot make that data
# and leaves these objects out (make dev-check).
#   tools/tool_data_waiters.sh BUILD_FOLDER
set -euo pipefail
build=${1:?build folder}
tool=tools/ondatool/ondatool
# The outputs of the steps whose first input is the tool, then everything that waits for them,
# one level of ninja's reverse edges at a time.
frontier=$(sed -n "s#^build \([^|:]*\)\(|[^:]*\)\?: CUSTOM_COMMAND $tool .*#\1#p" "$build/build.ninja" |
    tr ' ' '\n' | grep . | sort -u || true)
seen=$frontier
while [ -n "$frontier" ]; do
    frontier=$(ninja -C "$build" -t query $frontier |
        awk '/^  outputs:$/ { out = 1; next } /^    / { if (out) print $1; next } { out = 0 }' |
        sort -u | comm -23 - <(printf '%s\n' "$seen" | sort -u))
    seen=$(printf '%s\n%s\n' "$seen" "$frontier" | grep . | sort -u)
done
printf '%s\n' "$seen" | grep '\.o$' || true
