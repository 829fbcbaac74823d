# The simulated searches of the outlier rule against the straightforward
# path they replace: each search's data drawn by rnorm() under its seed, its
# start chosen by the R-coded rules (helper-boxplot-reference.R for the
# boxplot start), and the search run through the internal runner.

reference_series <- function(n, p, m0, seeds, start) {
    vapply(seeds, function(seed) {
        set.seed(seed)
        x <- matrix(rnorm(as.double(n) * p), n, p)
        units <- switch(start,
            boxplot = reference_start_boxplot(x, m0),
            random = sample.int(n, if (is.null(m0)) p + 1L else m0),
            mcd = {
                fit <- robustbase::covMcd(x)
                size <- if (is.null(m0)) min(n, max(p + 1L, ceiling(n / 10))) else m0
                order(stats::mahalanobis(x, fit$center, fit$cov))[seq_len(size)]
            })
        d <- engine(x, as.integer(units), monitor = "minOutside")$minOutside
        c(rep(NA_real_, length(units) - p - 1L), d)
    }, numeric(n - p - 1L))
}

test_that("simulated series are bit for bit those of the R-coded starts and the runner", {
    cases <- list(list(20, 5, NULL, "boxplot"), list(75, 3, 6L, "boxplot"),
                  list(120, 4, NULL, "boxplot"), list(50, 2, NULL, "random"),
                  list(40, 3, 9L, "random"), list(30, 3, NULL, "mcd"))
    for (case in cases) {
        n <- case[[1L]]
        p <- case[[2L]]
        m0 <- case[[3L]]
        start <- case[[4L]]
        if (start == "mcd") skip_if_not_installed("robustbase")
        seeds <- forwardsearch:::simulation_seeds(if (start == "mcd") 8 else 40, 3L)
        expect_identical(forwardsearch:::simulated_series(n, p, m0, seeds, start),
                         reference_series(n, p, m0, seeds, start),
                         label = paste(n, p, start, if (is.null(m0)) "default m0" else m0))
    }
})
