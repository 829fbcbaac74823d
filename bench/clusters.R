# fs_clusters() against mclust::Mclust: faithful, iris's four measurements,
# simulated mixtures, and the time of k = 200 starts at 200 x 6 on 2 cores.
# Run: Rscript bench/clusters.R [samples] (default 100); writes
# bench/clusters-mixtures.csv and prints the tables of bench/CLUSTERS.md.
suppressPackageStartupMessages({
    library(forwardsearch)
    library(mclust)
})
args <- commandArgs(TRUE)
samples <- if (length(args)) as.integer(args[1L]) else 100L

# Adjusted Rand index of two labellings (Hubert and Arabie 1985).
ari <- function(a, b) {
    tab <- table(a, b)
    pairs <- function(v) sum(choose(v, 2))
    index <- pairs(tab)
    rows <- pairs(rowSums(tab))
    cols <- pairs(colSums(tab))
    expected <- rows * cols / choose(sum(tab), 2)
    (index - expected) / ((rows + cols) / 2 - expected)
}
stopifnot(abs(ari(c(1, 1, 2, 2, 3), c(2, 2, 1, 3, 3)) -
              mclust::adjustedRandIndex(c(1, 1, 2, 2, 3), c(2, 2, 1, 3, 3))) < 1e-12)

source("bench/clusters-mixture.R")

one_sample <- function(seed, layout) {
    d <- mixture(seed, layout)
    t0 <- proc.time()[["elapsed"]]
    cl <- fs_clusters(d$x, k = 200, seed = seed, cores = 2)
    fs_time <- proc.time()[["elapsed"]] - t0
    lab <- unname(cl$labels)
    grouped <- lab > 0 & d$truth > 0
    mc <- Mclust(d$x, verbose = FALSE)
    inl <- d$truth > 0
    # Mclust assigns every unit; an outlier counts as set apart when it lies
    # in a component made mostly of outliers.
    own <- tapply(d$truth == 0, mc$classification, mean)
    apart <- own[as.character(mc$classification[!inl])] > 0.5
    data.frame(layout = layout, seed = seed, fs_groups = nrow(cl$groups),
               fs_ari = ari(lab[grouped], d$truth[grouped]),
               fs_grouped = mean(lab[inl] > 0), fs_outliers_unassigned = mean(lab[!inl] == 0),
               fs_seconds = fs_time, mc_groups = mc$G,
               mc_components_inliers = length(unique(mc$classification[inl])),
               mc_ari = ari(mc$classification[inl], d$truth[inl]),
               mc_outliers_apart = mean(apart))
}

cat("## Data sets\n\n")
data_row <- function(name, x, truth, ...) {
    cl <- fs_clusters(x, k = 200, seed = 1, cores = 2, ...)
    lab <- unname(cl$labels)
    mc <- Mclust(x, verbose = FALSE)
    cat(sprintf("| %s | %d | %s | %d | %.3f | %.3f | %d | %.3f |\n", name, nrow(cl$groups),
                paste(cl$groups$size, collapse = "/"), sum(lab == 0),
                ari(lab[lab > 0], truth[lab > 0]), ari(lab, truth), mc$G,
                ari(mc$classification, truth)))
    cl
}
cat("| data | groups | sizes | unassigned | ARI grouped | ARI all (0 as a class) |",
    "Mclust G | Mclust ARI |\n|---|---|---|---|---|---|---|---|\n")
faithful_truth <- ifelse(faithful$eruptions > 3, 2L, 1L)
cl_f <- data_row("faithful (eruptions > 3 min)", faithful, faithful_truth)
cl_i <- data_row("iris, 4 numeric (species)", iris[1:4], as.integer(iris$Species))
cl_i2 <- data_row("iris, setosa vs the rest", iris[1:4], 1L + (iris$Species != "setosa"))
print(table(cluster = cl_i$labels, iris$Species))

cat("\n## Time: k = 200 at 200 x 6, two groups, 2 cores (5 runs)\n\n")
set.seed(7)
x <- rbind(matrix(rnorm(600), 100), matrix(rnorm(600, 4), 100))
times <- replicate(5, system.time(cl <<- fs_clusters(x, k = 200, seed = 1, cores = 2))[["elapsed"]])
cat("elapsed seconds:", format(times, digits = 3), " median", format(median(times), digits = 3),
    "; groups", nrow(cl$groups), "sizes", paste(cl$groups$size, collapse = "/"), "\n")

cat("\n## Mixtures,", samples, "samples per layout\n\n")
rows <- do.call(rbind, lapply(c("coordinates", "euclidean"), function(layout)
    do.call(rbind, lapply(seq_len(samples), function(seed)
        tryCatch(one_sample(seed, layout), error = function(e) {
            message(layout, " sample ", seed, ": ", conditionMessage(e))
            NULL
        })))))
utils::write.csv(rows, "bench/clusters-mixtures.csv", row.names = FALSE)
for (layout in unique(rows$layout)) {
    r <- rows[rows$layout == layout, ]
    cat(sprintf(paste("| %s | fs_clusters | three groups %.2f | ARI grouped %.3f (median %.3f) |",
                      "grouped inliers %.3f | outliers unassigned %.3f | %.2f s median |\n"),
                layout, mean(r$fs_groups == 3), mean(r$fs_ari), median(r$fs_ari),
                mean(r$fs_grouped), mean(r$fs_outliers_unassigned), median(r$fs_seconds)))
    cat(sprintf(paste("| %s | Mclust | G = 3 %.2f (inliers in 3 components %.2f) |",
                      "ARI inliers %.3f (median %.3f) | all assigned | outliers in own",
                      "component %.3f | |\n"),
                layout, mean(r$mc_groups == 3), mean(r$mc_components_inliers == 3),
                mean(r$mc_ari), median(r$mc_ari), mean(r$mc_outliers_apart)))
    cat("groups found by fs_clusters:", paste(names(table(r$fs_groups)), table(r$fs_groups),
                                           sep = ": ", collapse = ", "), "; Mclust G:",
        paste(names(table(r$mc_groups)), table(r$mc_groups), sep = ": ", collapse = ", "), "\n")
}
