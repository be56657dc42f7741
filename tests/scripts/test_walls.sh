#!/usr/bin/env bash
# Builds every layer-wall probe (target|object|library|header|expected) in the build folder given first, all in one
# build that goes on past the probes that fail, and checks that each compiles, finds no such header ("missing"),
# stops at the no-widgets error ("refused"), or, using a class it did not include, finds it undefined ("unknown").
set -uo pipefail
build=$1
shift
targets=()
for probe in "$@"; do
    IFS='|' read -r target object _ <<<"$probe"
    targets+=("$target")
    rm -f "$object"
done
out=$(cmake --build "$build" --target "${targets[@]}" -- -k 0 2>&1)
fail=0
for probe in "$@"; do
    IFS='|' read -r target object library header expected <<<"$probe"
    # What the compiler said about this probe: ninja's lines from its FAILED line to the next step.
    said=$(awk -v dir="/$target.dir/" '/^FAILED: / { on = index($0, dir) > 0; next }
        /^\[[0-9]+\/[0-9]+\] / || /^ninja: / { on = 0 }
        on' <<<"$out")
    if [ -e "$object" ]; then
        actual=compiles
    # GCC's and clang's words for a header not found.
    elif grep -qF -e "$header: No such file or directory" -e "'$header' file not found" <<<"$said"; then
        actual=missing
    elif grep -qF "is not for platform/ or operations" <<<"$said"; then
        actual=refused
    # Quoted as the compiler and the locale quote it.
    elif grep -qE -e "incomplete type .{1,3}$header.{1,3}" -e ".{1,3}$header.{1,3} was not declared" \
        -e "undeclared identifier .{1,3}$header.{1,3}" <<<"$said"; then
        actual=unknown
    else
        actual=failed
    fi
    echo "$library, <$header>: $actual"
    if [ "$actual" != "$expected" ]; then
        echo "  expected: $expected"
        [ "$actual" = failed ] && echo "$out"
        fail=1
    fi
done
exit $fail
