#!/usr/bin/env bash
# Installs the package from a copy of this tree (so that no object files are
# left in src/) into the library given as the first argument, by default the
# first writable library of R, else the user library, which it creates.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
lib=${1:-$(Rscript -e 'w <- .libPaths()[file.access(.libPaths(), 2) == 0]
    cat(if (length(w)) w[1] else path.expand(Sys.getenv("R_LIBS_USER")))')}
# robustbase, which the default start imports, and the test packages.
bash "$root/tools/setup.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$lib" "$work/pkg"
(cd "$root" && tar --exclude=.git --exclude='*.Rcheck' --exclude='*.o' --exclude='*.so' -cf - .) |
    (cd "$work/pkg" && tar -xf -)
R CMD INSTALL --no-multiarch --library="$lib" "$work/pkg" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; exit 1; }
echo "forwardsearch installed into $lib"
