#!/usr/bin/env bash
# Installs the package from a copy of this tree into the library given as
# the first argument (default: /tmp/fslib), for interactive work.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
lib=${1:-/tmp/fslib}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$lib" "$work/pkg"
(cd "$root" && tar --exclude=.git --exclude='*.Rcheck' --exclude='*.o' --exclude='*.so' -cf - .) |
    (cd "$work/pkg" && tar -xf -)
R CMD INSTALL --no-multiarch --library="$lib" "$work/pkg" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; exit 1; }
