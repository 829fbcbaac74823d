# How often the test of touching groups splits one group: the split test
# alone (split_group() on every unit of a sample) on normal, t5, skewed
# (independent chi-squared 3 coordinates) and uniform samples, and the
# whole of fs_clusters() on normal samples, with and without the split.
# Run: Rscript bench/clusters-split-size.R [samples] [cores] (default 400, 4);
# prints the tables of bench/CLUSTERS.md.
suppressPackageStartupMessages(library(forwardsearch))
args <- commandArgs(TRUE)
samples <- if (length(args)) as.integer(args[1L]) else 400L
cores <- if (length(args) > 1L) as.integer(args[2L]) else 4L
split_group <- getFromNamespace("split_group", "forwardsearch")

distance_cutoff <- getFromNamespace("distance_cutoff", "forwardsearch")
# A normal sample trimmed as a group's claims trim it: the units beyond the
# 99% cut-off of the sample's own fit left out.
trimmed <- function(n, p) {
    x <- matrix(rnorm(n * p), n, p)
    x[mahalanobis(x, colMeans(x), cov(x)) <= distance_cutoff(n, p, 0.99)^2, , drop = FALSE]
}
draw <- list(
    normal = function(n, p) matrix(rnorm(n * p), n, p),
    trimmed = trimmed,
    t5 = function(n, p) matrix(rt(n * p, 5), n, p),
    skewed = function(n, p) matrix(rchisq(n * p, 3), n, p),
    uniform = function(n, p) matrix(runif(n * p), n, p))
cells <- list(c(60, 3), c(150, 3), c(300, 2), c(315, 4), c(200, 6), c(1000, 5))

cat("## The split test alone:", samples, "samples a cell (normal), half that otherwise\n\n")
cat("| n | p | normal | normal, trimmed at 99% | t5 | skewed | uniform |\n",
    "|---|---|---|---|---|---|---|\n", sep = "")
for (cell in cells) {
    shares <- vapply(names(draw), function(kind) {
        count <- if (kind %in% c("normal", "trimmed")) samples else samples %/% 2L
        split <- unlist(parallel::mclapply(seq_len(count), function(i) {
            set.seed(100000 * cell[1L] + 1000 * cell[2L] + i)
            x <- draw[[kind]](cell[1L], cell[2L])
            length(split_group(x, seq_len(nrow(x)), alpha = 0.01, level = 0.99)$parts) > 1L
        }, mc.cores = cores))
        q <- mean(split)
        sprintf("%.4f (%.4f)", q, sqrt(q * (1 - q) / count))
    }, "")
    cat(sprintf("| %d | %d | %s |\n", cell[1L], cell[2L], paste(shares, collapse = " | ")))
}

cat("\n## fs_clusters(k = 200) on normal samples: share with more than one group\n\n")
cat("| n | p | samples | split = TRUE | split = FALSE |\n|---|---|---|---|---|\n")
whole <- samples %/% 4L
for (cell in list(c(315, 4), c(200, 6))) {
    groups <- do.call(rbind, parallel::mclapply(seq_len(whole), function(i) {
        set.seed(7 * cell[1L] + i)
        x <- matrix(rnorm(cell[1L] * cell[2L]), cell[1L], cell[2L])
        c(nrow(fs_clusters(x, k = 200, seed = i)$groups),
          nrow(fs_clusters(x, k = 200, seed = i, split = FALSE)$groups))
    }, mc.cores = cores))
    q <- colMeans(groups > 1L)
    cat(sprintf("| %d | %d | %d | %.3f (%.3f) | %.3f (%.3f) |\n", cell[1L], cell[2L], whole,
                q[1L], sqrt(q[1L] * (1 - q[1L]) / whole), q[2L],
                sqrt(q[2L] * (1 - q[2L]) / whole)))
}
