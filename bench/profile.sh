#!/usr/bin/env bash
# Callgrind profile of one search (n = 2000, p = 5, m0 = 6, no statistic
# monitored) by the package's engine and by the straightforward engine of the
# tests (rsort_with_index over all units at every step); prints the top of
# each profile. Needs valgrind. Takes a few minutes. Where perf can sample,
# it also prints the shares of time of 20 such searches by the package's
# engine: instructions do not show what mispredicted branches cost.
set -eu
bench=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$bench")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$root/tools/devinstall.sh" "$work/lib" >/dev/null
cp "$root"/tests/testthat/reference-engine/* "$work/"
(cd "$work" && R CMD SHLIB straightforward.cpp >build.log 2>&1)
cat >"$work/one.R" <<'R'
args <- commandArgs(trailingOnly = TRUE)
reps <- if (length(args) > 3) as.integer(args[4]) else 1L
suppressMessages(library(forwardsearch, lib.loc = args[1]))
dyn.load(args[2])
set.seed(1)
n <- 2000L; p <- 5L; m0 <- 6L
x <- matrix(rnorm(n * p), n, p)
pkg <- if (args[3] == "FStrelk") "forwardsearch" else "straightforward"
for (r in seq_len(reps)) invisible(.C(args[3], x, n, p, c(0:5, integer(n - m0)), m0, integer(9), 0L, 0, 0, 0, 0, 0L,
             0, 0, 0, 0, double(n * p), double(n * p), double(p), double(n), double(n),
             double(n), integer(n), PACKAGE = pkg))
R
for routine in refStrelk FStrelk; do
    R -d "valgrind --tool=callgrind --toggle-collect=$routine --callgrind-out-file=$work/$routine.out" \
        --vanilla --slave -f "$work/one.R" --args "$work/lib" "$work/straightforward.so" \
        "$routine" >/dev/null 2>&1
    echo "== $routine"
    callgrind_annotate "$work/$routine.out" 2>/dev/null | grep -E '^ *[0-9,]+ \(' | head -14 |
        sed -E 's/\(double const.*//; s/ \[[^]]*\]$//'
done
if command -v perf >/dev/null && perf record -q -e cpu-clock -o "$work/probe.data" true 2>/dev/null; then
    perf record -q -e cpu-clock -F 2000 -o "$work/perf.data" R --vanilla --slave -f "$work/one.R" \
        --args "$work/lib" "$work/straightforward.so" FStrelk 20 >/dev/null 2>&1
    echo "== FStrelk, 20 searches: shares of the time (perf, cpu-clock)"
    perf report -i "$work/perf.data" --no-children --sort dso,symbol 2>/dev/null |
        grep -E '^ +[0-9.]+%' | head -14 | sed -E 's/ +- +- *$//; s/ {2,}/  /g'
fi
