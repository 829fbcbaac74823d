#!/usr/bin/env bash
# Runs a small set of native tests (by default the guard tests; another set
# with FS_TEST_FILTER) in an R process under valgrind's memcheck, which fails
# on any invalid read or write. Child R processes that some tests start are
# run in process instead, so that valgrind sees their native calls too.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
export FS_TEST_FILTER="${FS_TEST_FILTER:-native-bounds}"
export FS_TEST_IN_PROCESS=true
export FS_TEST_DEBUGGER="valgrind --error-exitcode=1 --leak-check=no --quiet"
bash "$root/tools/test.sh"
