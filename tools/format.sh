#!/usr/bin/env bash
# Formats the native sources (src/*.cpp, src/*.h and bench/floor.c) in place
# with clang-format and the repository's .clang-format.
#   bash tools/format.sh            formats the files
#   bash tools/format.sh --check    changes nothing; prints the differences and
#                                   exits 1 when some file is not formatted
# Installs Debian's clang-format with apt-get when it is missing and this runs
# as root. The frozen reference engine under tests/ is never formatted.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

check=false
case "${1:-}" in
"") ;;
--check) check=true ;;
*)
    echo "usage: bash tools/format.sh [--check]" >&2
    exit 2
    ;;
esac

if ! command -v clang-format >/dev/null 2>&1; then
    if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
        echo "clang-format is not installed; install it (Debian: apt-get install clang-format)" >&2
        exit 1
    fi
    echo "installing clang-format with apt-get" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -q clang-format >/dev/null ||
        { apt-get update -q >/dev/null && apt-get install -y -q clang-format >/dev/null; } ||
        { echo "could not install clang-format with apt-get" >&2; exit 1; }
    command -v clang-format >/dev/null 2>&1 ||
        { echo "apt-get installed no clang-format command" >&2; exit 1; }
fi

files=(src/*.cpp src/*.h bench/floor.c)

if ! $check; then
    clang-format -i --style=file "${files[@]}"
    exit 0
fi

status=0
for f in "${files[@]}"; do
    if ! clang-format --style=file "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" -; then
        status=1
    fi
done
[ "$status" -eq 0 ] || echo "not formatted: run bash tools/format.sh" >&2
exit "$status"
