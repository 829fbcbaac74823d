#!/usr/bin/env bash
# Installs the package from a copy of this tree into a temporary library and
# runs its tests there; exits non-zero on any failure. A copy, so that builds
# never leave object files in the working tree or meet each other.
# FS_SLOW_TESTS=true also runs the slow tests.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pkg" "$work/lib"
(cd "$root" && tar --exclude=.git --exclude='*.Rcheck' --exclude='*.o' --exclude='*.so' -cf - .) |
    (cd "$work/pkg" && tar -xf -)
R CMD INSTALL --no-multiarch --library="$work/lib" "$work/pkg" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; exit 1; }
cd "$root/tests/testthat"
R_LIBS="$work/lib${R_LIBS:+:$R_LIBS}" Rscript -e '
    library(testthat)
    library(forwardsearch)
    filter <- Sys.getenv("FS_TEST_FILTER")
    res <- as.data.frame(test_dir(".", package = "forwardsearch", load_package = "installed",
                                  filter = if (nzchar(filter)) filter else NULL,
                                  stop_on_failure = FALSE, reporter = "summary"))
    failed <- sum(res$failed) + sum(res$error)
    cat(sprintf("testthat: %d passed, %d failed, %d skipped\n",
                sum(res$passed), failed, sum(res$skipped)))
    quit(status = if (failed > 0) 1 else 0)'
