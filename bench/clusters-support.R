# The support of the groups at the starts' peaks, counting only the starts
# that rise to their peak above the 99% envelope: the clusters against the
# rest, the figures behind fs_clusters()'s default share = 2%. Run:
# Rscript bench/clusters-support.R
suppressPackageStartupMessages(library(forwardsearch))
ns <- asNamespace("forwardsearch")
set.seed(7)
two <- rbind(matrix(rnorm(600), 100), matrix(rnorm(600, 4), 100))
sets <- list(faithful = faithful, iris = iris[1:4], `two groups 200 x 6` = two)
cat("| data | k | largest supports (group size: starts) | largest support of the other",
    "groups |\n|---|---|---|---|\n")
for (name in names(sets)) {
    rs <- fs_random_starts(sets[[name]], k = 200, seed = 1, cores = 2)
    t <- ns$tentative_groups(rs, 0.02)
    all <- t$all[order(-t$all$starts), ]
    top <- utils::head(all[all$starts > 0, ], 6)
    # the clusters: the two groups with the most starts
    small <- all$starts[-(1:2)]
    cat(sprintf("| %s | 200 | %s | %d (%.1f%%) |\n", name,
                paste0(top$size, ": ", top$starts, collapse = ", "), max(small, 0),
                100 * max(small, 0) / 200))
}
