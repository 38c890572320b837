#!/usr/bin/env bash
# A compiler launcher that checks a source without generating code: the compiler is run with
# -fsyntax-only (its dependency file is still written) and the object file it was asked for is
# left empty. make fuzz-check builds every object of the fuzz build this way, so that a source
# that stops compiling with clang is seen without the time of a real fuzz build; make dev-check
# every object of the developer build, file by file, so that a source that compiles only in a
# unity batch is seen. A precompiled header (an output ending in .gch or .pch) is made as
# asked, since the sources after it are checked over it. As a linker launcher (make dev-check,
# whose shared libraries some steps wait for) it links nothing and leaves the output empty.
set -u
out=
prev=
compile=
for arg in "$@"; do
    [ "$prev" = "-o" ] && out=$arg
    [ "$arg" = "-c" ] && compile=1
    prev=$arg
done
if [ -z "$compile" ]; then
    [ -n "$out" ] && : > "$out"
    exit 0
fi
case "$out" in
*.gch | *.pch) exec "$@" ;;
esac
"$@" -fsyntax-only || exit $?
[ -n "$out" ] && : > "$out"
exit 0
