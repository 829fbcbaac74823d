#!/usr/bin/env bash
# Lints the R code (R/*.R) with lintr and the repository's .lintr: the
# default linters at a line length of 100, without those that a package's
# files linted one by one get wrong (object usage) or that measure rather
# than check (names, cyclomatic complexity, braces of one-line functions).
# Exits 1 when there is any lint. Installs lintr when it is missing:
# Debian's r-cran-lintr as root, else from the repositories R is set to.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if ! Rscript -e 'quit(status = !requireNamespace("lintr", quietly = TRUE))'; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
        export DEBIAN_FRONTEND=noninteractive
        apt-get install -y -qq r-cran-lintr >/dev/null 2>&1 ||
            { apt-get update -qq >/dev/null 2>&1 && apt-get install -y -qq r-cran-lintr >/dev/null; }
    else
        Rscript -e 'install.packages("lintr")'
    fi
fi
Rscript -e 'lints <- lintr::lint_dir("R"); print(lints); quit(status = length(lints) > 0)'
