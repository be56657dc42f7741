#!/usr/bin/env bash
# Builds each layer-wall probe (target|library|header|expected) in the build folder given first and checks that
# it compiles, finds no such header ("missing"), or stops at the no-widgets error ("refused").
set -uo pipefail
build=$1
shift
fail=0
for probe in "$@"; do
    IFS='|' read -r target library header expected <<<"$probe"
    out=$(cmake --build "$build" --target "$target" 2>&1) && actual=compiles || actual=failed
    if [ "$actual" = failed ]; then
        # GCC's and clang's words for a header not found.
        if grep -qF -e "$header: No such file or directory" -e "'$header' file not found" <<<"$out"; then
            actual=missing
        elif grep -qF "is not for platform/ or operations" <<<"$out"; then
            actual=refused
        fi
    fi
    echo "$library, #include <$header>: $actual"
    if [ "$actual" != "$expected" ]; then
        echo "  expected: $expected"
        [ "$actual" = failed ] && echo "$out"
        fail=1
    fi
done
exit $fail
