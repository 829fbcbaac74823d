#!/usr/bin/env bash
# Builds the package with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the tests under them (arguments as for tools/test.sh, through the
# environment: FS_TEST_FILTER, FS_SLOW_TESTS). R itself is not instrumented,
# so the sanitizer runtime is preloaded into the R process that runs the
# tests; the child R processes of the tests inherit it. Fails on any
# sanitizer report.
set -eu -o pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
{
    echo "CC = $(R CMD config CC) $flags"
    for cxx in CXX CXX11 CXX14 CXX17; do echo "$cxx = $(R CMD config $cxx) $flags"; done
    echo "CFLAGS = -g -O1"
    echo "CXXFLAGS = -g -O1"
    echo "CXX11FLAGS = -g -O1"
    echo "CXX14FLAGS = -g -O1"
    echo "CXX17FLAGS = -g -O1"
} >"$work/Makevars"
export R_MAKEVARS_USER="$work/Makevars"
# The installer's test load runs without the runtime preloaded; the tests
# load the package themselves.
export FS_INSTALL_ARGS="--no-test-load"
export FS_TEST_PRELOAD
FS_TEST_PRELOAD=$(gcc -print-file-name=libasan.so)
# R keeps much of its memory until exit by design: no leak reports.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:exitcode=86"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=87"
status=0
bash "$root/tools/test.sh" 2>&1 | tee "$work/log" || status=$?
if grep -E 'ERROR: AddressSanitizer|runtime error:|SUMMARY: (Address|UndefinedBehavior)Sanitizer' \
    "$work/log" >/dev/null; then
    echo "sanitizer reports found"
    exit 1
fi
exit "$status"
