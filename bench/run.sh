#!/usr/bin/env bash
# Runs every benchmark and writes bench/RESULTS.md. Installs the package from
# this tree into a temporary library and compiles the floor harness there.
#   bash bench/run.sh            the full set (about 25 minutes on 15 cores)
#   FS_BENCH_MILLION=false ...   without the 1 000 000 x 5 analysis (about 6 minutes)
#   FS_BENCH_JOBS=2 bash ...     comparisons run at a time (default: cores / 2, at most 4)
set -eu
bench=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$bench")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cores=$(Rscript -e 'cat(parallel::detectCores())')
# At most four comparisons at a time: more of them compete for the shared
# cache and memory bandwidth, which slows the searches at n = 8000 unevenly.
jobs=${FS_BENCH_JOBS:-$(( cores / 2 > 1 ? cores / 2 : 1 ))}
[ "$jobs" -gt 4 ] && jobs=4

echo "installing the package and compiling the floor harness"
bash "$root/tools/devinstall.sh" "$work/lib" >/dev/null
mkdir -p "$work/floor" "$work/out"
cp "$bench/floor.c" "$bench/Makevars" "$work/floor/"
(cd "$work/floor" && R CMD SHLIB floor.c >build.log 2>&1) || { cat "$work/floor/build.log"; exit 1; }
export FS_BENCH_LIB="$work/lib" FS_BENCH_FLOOR="$work/floor/floor.so"
export FS_BENCH_DIR="$bench" FS_BENCH_OUT="$work/out"
# The rule's simulated envelopes are cached in the run's own directory: the
# timings start from none kept, and the user's cache is left alone.
export R_USER_CACHE_DIR="$work/cache"

# Peak resident memory of a command, in kB, from GNU time if present.
peak() {
    local name=$1; shift
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -v "$@" 2>"$work/out/$name.time" >/dev/null
        sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/out/$name.time" >"$work/out/$name.kb"
    else
        "$@" >/dev/null
    fi
}
export -f peak
export work

start=$(date +%s)
# Longest first, so that the pool stays busy.
{
    echo "analysis 8000 10 3 0"; echo "analysis 8000 5 3 0"; echo "analysis 8000 2 3 0"
    echo "analysis 5000 10 3 0.05"
    echo "search 8000 20 3"; echo "search 8000 10 3"; echo "search 8000 5 5"; echo "search 8000 2 5"
    for p in 10 5 2; do echo "analysis 2000 $p 7 0"; done
    echo "boxplot 10000 5 5"; echo "boxplot 10000 5 5 0.3"
    for p in 20 10 5 2; do echo "search 2000 $p 11"; done
    for n in 4000 1000 200; do echo "envelope $n 5"; done
    for p in 20 10 5 2; do echo "search 500 $p 15"; done
} | xargs -P "$jobs" -L 1 bash -c '
    Rscript "$FS_BENCH_DIR/job.R" "$0" "$@"
    echo "  done: $0 $*"'

# The memory of one large search, one run at a time: the run with every
# statistic moves 1.5 GB and would slow whatever ran beside it.
for monitor in baseline none all; do
    peak "memory-$monitor" Rscript "$bench/job.R" memory 8000 20 "$monitor"
    echo "  done: memory $monitor"
done

# Whole default analyses of large data, one at a time, for time and memory,
# beside the engine's unmonitored search of the same data.
for run in "20000 5 analysis" "20000 5 none" "100000 5 analysis"; do
    set -- $run
    peak "scale-$1-$2-$3" Rscript "$bench/job.R" scale $run
    echo "  done: scale $run"
done

# The updating engine against the exact engine, and the default analysis at
# large n (its growth series and 100000 x 5), alone on the machine; then
# the 1 000 000 x 5 analysis (some minutes, about 1 GB; FS_BENCH_MILLION=false
# leaves it out).
Rscript "$bench/update-engine.R" "$work/lib" >"$work/out/update-engine.txt"
echo "  done: updating engine"
if [ "${FS_BENCH_MILLION:-true}" != false ]; then
    Rscript "$bench/update-million.R" "$work/lib" 2>/dev/null | tail -n 1 >"$work/out/update-million.txt"
    echo "  done: 1 000 000 x 5"
fi

# The random-start driver alone on the machine: its parallel runs use the cores.
peak starts-mem-16 Rscript "$bench/job.R" starts 16 1 1
peak starts-mem-256 Rscript "$bench/job.R" starts 256 1 1
for c in 1 2 "$cores"; do
    Rscript "$bench/job.R" starts 256 "$c" 3
    echo "  done: starts 256 on $c cores"
done

# First answers in fresh processes, alone on the machine, each with a cache
# directory of its own.
Rscript "$bench/first-answer.R" || echo "  first-answer.R failed" >&2
echo "  done: first answers"

if Rscript "$bench/report.R" "$work/out" "$(( $(date +%s) - start ))" "$jobs" >"$work/RESULTS.md"; then
    mv "$work/RESULTS.md" "$bench/RESULTS.md"
    echo "wrote $bench/RESULTS.md"
else
    keep=$(mktemp -d)
    cp -r "$work/out" "$keep/"
    echo "the report failed; raw results kept in $keep/out" >&2
    exit 1
fi
