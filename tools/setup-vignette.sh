#!/usr/bin/env bash
# Installs what building and checking the vignette needs beyond tools/setup.sh:
# pandoc, knitr and rmarkdown, and mclust for the Swiss banknote data (the
# vignette builds without it, leaving that section out). Debian's prebuilt
# packages when running as root, else CRAN sources for the R packages; pandoc
# then has to come from the system's package manager.
set -eu
missing=$(Rscript -e 'p <- c("knitr", "rmarkdown", "mclust"); cat(p[!vapply(p, requireNamespace, NA, quietly = TRUE)])')
command -v pandoc >/dev/null 2>&1 || missing="pandoc $missing"
[ -z "$(echo $missing)" ] && exit 0
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    debs=""
    for p in $missing; do
        case $p in
            pandoc) debs="$debs pandoc" ;;
            *) debs="$debs r-cran-$(echo "$p" | tr 'A-Z' 'a-z')" ;;
        esac
    done
    export DEBIAN_FRONTEND=noninteractive
    # Wait for another apt-get to finish rather than fail on its lock.
    apt="apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends"
    $apt $debs >/dev/null 2>&1 ||
        { apt-get -o DPkg::Lock::Timeout=600 update -qq >/dev/null 2>&1 && $apt $debs >/dev/null; }
else
    r_missing=$(echo " $missing " | sed 's/ pandoc / /')
    if [ -n "$(echo $r_missing)" ]; then
        # The repository of R's own settings; the first mirror of R's list
        # where none is set.
        Rscript -e "repos <- getOption('repos'); if (!length(repos) || any(repos == '@CRAN@')) { chooseCRANmirror(ind = 1); repos <- getOption('repos') }; install.packages(strsplit('$(echo $r_missing)', ' ')[[1]], repos = repos)"
    fi
    if ! command -v pandoc >/dev/null 2>&1; then
        echo "pandoc is missing: the vignette cannot be built. Install it with the system's" \
             "package manager (Debian: apt-get install pandoc, as root; macOS: brew install" \
             "pandoc) or set RSTUDIO_PANDOC to the directory that holds it." >&2
        exit 1
    fi
fi
