# The within share of the best split along the first principal axis (the
# two-groups note of ?fs_outliers) on null samples: its least value per
# cell over samples whose smaller side holds at least a quarter of the
# units, on N(0, I), equicorrelated (rho = 0.9), lognormal and t3 columns,
# on the sixteen cells of bench/mcd-size.R (1000 samples, 200 from n = 2000
# on; set.seed(2026) with L'Ecuyer-CMRG, drawn in turn). The note needs 0.06
# or less.
#
#   Rscript bench/two-groups-null.R
lib <- Sys.getenv("FS_LIB")
suppressMessages(library(forwardsearch,
                         lib.loc = if (nzchar(lib)) c(lib, .libPaths()) else NULL))
ns <- asNamespace("forwardsearch")
within <- function(z) {
    s <- ns$principal_split(scale(z))
    if (length(s$smaller) >= ns$two_groups_least * nrow(z)) s$within else 1
}
settings <- list(c(20, 5), c(25, 4), c(30, 3), c(38, 5), c(50, 2), c(60, 6), c(100, 5),
                 c(150, 8), c(200, 3), c(300, 2), c(400, 6), c(500, 10), c(1000, 5),
                 c(1000, 10), c(2000, 5), c(5000, 3))
RNGkind("L'Ecuyer-CMRG")
set.seed(2026)
out <- NULL
for (np in settings) {
    n <- np[1L]
    p <- np[2L]
    root <- chol(0.1 * diag(p) + 0.9)
    w <- replicate(if (n >= 2000) 200 else 1000, {
        z <- matrix(rnorm(n * p), n)
        c(within(z), within(z %*% root), within(exp(z)), within(matrix(rt(n * p, 3), n)))
    })
    out <- rbind(out, c(n, p, apply(w, 1L, min)))
}
colnames(out) <- c("n", "p", "N(0, I)", "rho = 0.9", "lognormal", "t3")
print(round(out, 3))
