#!/usr/bin/env bash
# Installs the package from a copy of this tree into a temporary library and
# runs its tests there; exits non-zero on any failure. A copy, so that builds
# never leave object files in the working tree or meet each other.
# FS_SLOW_TESTS=true also runs the slow tests; FS_TEST_FILTER=word only the
# test files whose names match it.
# For the instrumented runs of tools/sanitize.sh and tools/valgrind.sh:
# R_MAKEVARS_USER, as for any install, sets the compiler flags;
# FS_INSTALL_ARGS adds arguments to R CMD INSTALL;
# FS_TEST_PRELOAD is preloaded (LD_PRELOAD) into the R process that runs the
# tests, and only into it; FS_TEST_DEBUGGER runs that process as R -d
# "$FS_TEST_DEBUGGER".
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pkg" "$work/lib"
(cd "$root" && tar --exclude=.git --exclude='*.Rcheck' --exclude='*.o' --exclude='*.so' -cf - .) |
    (cd "$work/pkg" && tar -xf -)
R CMD INSTALL --no-multiarch ${FS_INSTALL_ARGS:-} --library="$work/lib" "$work/pkg" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; exit 1; }
cd "$root/tests/testthat"
# processx (under testthat and callr) takes over SIGCHLD and, unless told to
# pass it on, keeps parallel from reaping its forked workers: they stay
# zombies until R exits, which then reports "unable to terminate some child
# processes". processx reads this when it loads.
export PROCESSX_NOTIFY_OLD_SIGCHLD=true
export R_LIBS="$work/lib${R_LIBS:+:$R_LIBS}"
if [ -n "${FS_TEST_DEBUGGER:-}" ]; then
    R -d "$FS_TEST_DEBUGGER" --vanilla --quiet -f "$root/tools/run-tests.R"
elif [ -n "${FS_TEST_PRELOAD:-}" ]; then
    LD_PRELOAD="$FS_TEST_PRELOAD" Rscript "$root/tools/run-tests.R"
else
    Rscript "$root/tools/run-tests.R"
fi
