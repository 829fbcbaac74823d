#!/usr/bin/env bash
# Installs the package and runs a forward search on the stack loss data that
# ships with R, printing the minimum distance outside the subset per step.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
bash "$root/tools/devinstall.sh" "$@"
Rscript -e '
    x <- as.matrix(datasets::stackloss)
    fit <- forwardsearch:::fs_engine(x, start = c(5, 6, 7, 8, 9, 10, 11, 12),
                                     monitor = c("minOutside", "nextDistance"))
    print(data.frame(m = head(fit$m, -1), minOutside = fit$minOutside))'
