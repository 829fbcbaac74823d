#!/usr/bin/env bash
# R CMD build and R CMD check of this tree in a temporary directory. Prints
# the end of the check log; fails when the build fails or the check reports
# an ERROR or a WARNING (or no status at all).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
# The vignette is built by R CMD build and checked: pandoc, knitr, rmarkdown.
bash "$root/tools/setup.sh"
bash "$root/tools/setup-vignette.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && R CMD build --no-manual "$root" >build.log 2>&1) || { cat "$work/build.log"; exit 1; }
tarball=$(ls "$work"/forwardsearch_*.tar.gz)
# No network here: skip the checks that would reach CRAN.
export _R_CHECK_CRAN_INCOMING_=false _R_CHECK_CRAN_INCOMING_REMOTE_=false
export _R_CHECK_FORCE_SUGGESTS_=false
(cd "$work" && R CMD check --no-manual "$tarball" >check.log 2>&1) || true
tail -n 30 "$work/check.log"
if grep -E '^Status: .*(ERROR|WARNING)' "$work/check.log" >/dev/null ||
    ! grep -E '^Status: ' "$work/check.log" >/dev/null; then
    cat "$work"/forwardsearch.Rcheck/00check.log 2>/dev/null | grep -B2 -A12 -E 'ERROR|WARNING' || true
    echo "R CMD check reported errors or warnings"
    exit 1
fi
