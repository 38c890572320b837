#!/usr/bin/env bash
# A compiler launcher that checks a source without generating code: the compiler is run with
# -fsyntax-only (its dependency file is still written) and the object file it was asked for is
# left empty. make fuzz-check builds every object of the fuzz build this way, so that a source
# that stops compiling with clang is seen without the time of a real fuzz build.
set -u
out=
prev=
for arg in "$@"; do
    [ "$prev" = "-o" ] && out=$arg
    prev=$arg
done
"$@" -fsyntax-only || exit $?
[ -n "$out" ] && : > "$out"
exit 0
