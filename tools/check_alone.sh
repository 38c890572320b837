#!/usr/bin/env bash
# Every source of a build folder compiled on its own, without code generation or linking: the
# folder is configured with tools/syntax_only.sh as its compiler and linker launcher (make
# dev-check). A file that uses what it does not include fails here, where a
# batched build would let it through after a file that did include it.
#   tools/check_alone.sh BUILD_FOLDER [JOBS]
# Qt's compiled-in resources (data, not our code) are left out. The sources whose targets wait
# for data the developer tool makes (tools/tool_data_waiters.sh: the tool's own tests, the main
# window's, the program's main) cannot be built through the build's own steps here, since a
# syntax-only build links no tool; the data is read when their tests run, not when they compile,
# so each is compiled by its own command once the rest is done (the precompiled headers they use
# are made by then). Of those, only the program's meta-object code is left out: Qt's moc writes
# it in a step that waits for the tool too, and it is Qt's output, not a source of ours.
set -uo pipefail
build=${1:?build folder}
jobs=${2:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
waiting=$("$here/tool_data_waiters.sh" "$build") || { echo "check-alone: cannot list the sources that wait for the tool's data"; exit 1; }
objects=$(ninja -C "$build" -t targets all | sed -n 's/^\([^:]*\.o\): .*/\1/p' | grep -v '/\.rcc/' |
    grep -vxF "${waiting:-/}")
[ -n "$objects" ] || { echo "check-alone: the build folder names no sources"; exit 1; }
own=$(printf '%s\n' "$waiting" | grep . | grep -v '_autogen/mocs_compilation\.cpp\.o$')
log=$build/check.log

# shellcheck disable=SC2086
ninja -C "$build" -k 0 -j "$jobs" $objects | tee "$log"

# One source of a waiting target by the command its build step would run.
compile_own() {
    local object=$1 command
    command=$(cd "$build" && ninja -t commands -s "$object") || { echo "FAILED: $object (no command)"; return; }
    mkdir -p "$build/$(dirname "$object")"
    if (cd "$build" && bash -c "$command") > "$build/$object.out" 2>&1; then
        echo "compiled on its own: $object"
    else
        echo "FAILED: $object"
        cat "$build/$object.out"
    fi
}
export -f compile_own
export build
if [ -n "$own" ]; then
    echo "the sources whose targets wait for the developer tool's data, each by its own command:"
    printf '%s\n' "$own" | xargs -P "$jobs" -n 1 bash -c 'compile_own "$0"' | tee -a "$log"
fi

if grep -q '^FAILED: ' "$log"; then
    echo "check-alone: a source does not compile on its own (or a step before it failed):"
    grep '^FAILED: ' "$log"
    exit 1
fi
left=$(cd "$build" && for o in $objects $own; do [ -e "$o" ] || echo "  $o"; done)
[ -z "$left" ] || { echo "check-alone: not compiled, with no failure named:"; echo "$left"; exit 1; }
echo "every source checked compiles on its own"
