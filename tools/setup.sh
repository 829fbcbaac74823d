#!/usr/bin/env bash
# Installs what the package's tests and examples need beyond a base R:
# robustbase, which the package imports for the MCD fit of its default start (and
# the tests for the Hawkins-Bradu-Kass data), testthat and callr, future for the
# futures backend of the parallel runs, and car
# for the oracle of the power transformations (powerTransform, testTransform).
# Debian's prebuilt packages when running as root, else CRAN sources.
set -eu
missing=$(Rscript -e 'p <- c("testthat", "callr", "robustbase", "future", "car"); cat(p[!vapply(p, requireNamespace, NA, quietly = TRUE)])')
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    debs=""
    for p in $missing; do debs="$debs r-cran-$(echo "$p" | tr 'A-Z' 'a-z')"; done
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -qq $debs >/dev/null 2>&1 ||
        { apt-get update -qq >/dev/null 2>&1 && apt-get install -y -qq $debs >/dev/null; }
else
    # The repository of R's own settings; the first mirror of R's list where
    # none is set.
    Rscript -e "repos <- getOption('repos'); if (!length(repos) || any(repos == '@CRAN@')) { chooseCRANmirror(ind = 1); repos <- getOption('repos') }; install.packages(strsplit('$missing', ' ')[[1]], repos = repos)"
fi
