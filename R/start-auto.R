# The default start, "auto": the boxplot start, unless the subset its search
# reaches at the half sample is far from the MCD's.
#
# A boxplot start on data of two groups can hold units of both (with 40% of
# the units shifted by 4 on three variables, about a third of its units come
# from the smaller group); its search then fits both groups and signals
# nothing. The raw MCD's subset of h = floor((n + p + 1) / 2) units has the
# least covariance determinant that its random starts and concentration
# steps find, so a search that has stayed in the majority reaches a subset
# of h units of about the same determinant, and one that straddles both
# groups one several times larger. Where the ratio of the two determinants
# exceeds auto_switch_ratio(n, p), the search from the MCD start is run and
# read instead.
#
# The MCD's optimum lies below the determinant of any subset that has not
# been optimised for it, by more the smaller n / p: on normal data the
# ratio reaches 38 at n = 20, p = 5, and 1.25 at n = 200, p = 3. The
# threshold, exp(max(25 p / n, log 1.3)), lies above the largest ratio of
# 1000 null samples of each of sixteen (n, p) cells from (20, 5) to
# (5000, 3), on independent and on equicorrelated variables
# (bench/RULE.md), so that on data of one group the default analysis is
# practically always that of the boxplot start.

# The ratio of determinants above which "auto" switches to the MCD start.
auto_switch_ratio <- function(n, p) exp(max(25 * p / n, log(1.3)))

# The check of the search 'search' (from the boxplot start) of the rescaled
# data x: the log ratio of the determinant of its subset of h units to that
# of the MCD's raw subset of h units, both computed here from the units'
# covariance, the threshold, whether it switches, and the MCD fit (NULL and
# 'failed', the reason, where no MCD fit could be had; no log ratio where
# the start holds more than h units: no switch then). The
# MCD draws its random subsets under 'seed', or mcd_seed when it is NULL, as
# start = "mcd" does, so that a switched search is the one start = "mcd"
# gives.
auto_start_check <- function(x, search, seed) {
    n <- nrow(x)
    p <- ncol(x)
    threshold <- auto_switch_ratio(n, p)
    fit <- tryCatch(with_seed(if (is.null(seed)) mcd_seed else seed, mcd_fit(x)),
                    error = function(e) e)
    if (inherits(fit, "error"))
        return(list(switched = FALSE, threshold = threshold, fit = NULL,
                    failed = conditionMessage(fit)))
    # A start of more than h units, the core of the bivariate boxplots of a
    # single group, leaves no subset of h units to compare.
    if (fit$quan < search$m0)
        return(list(switched = FALSE, threshold = threshold, fit = NULL, m = fit$quan,
                    m0 = search$m0))
    h <- fit$quan
    z <- mcd_scale(x)
    log_det <- function(rows) {
        d <- determinant(stats::cov(z[rows, , drop = FALSE]), logarithm = TRUE)
        if (d$sign > 0) as.numeric(d$modulus) else -Inf
    }
    ratio <- log_det(subset_at(search, h)) - log_det(fit$best)
    list(switched = is.finite(ratio) && ratio > log(threshold), log_ratio = ratio, m = h,
         threshold = threshold, fit = fit)
}

# Which start "auto" ran and why, for print and the trace.
describe_start_choice <- function(choice) {
    if (!is.null(choice$failed))
        return(paste0("the boxplot start (the MCD, which checks it, found no fit: ",
                      sub("^start = \"mcd\" found no fit to rank the units by: ", "",
                          choice$failed), ")"))
    if (is.null(choice$log_ratio))
        return(paste0("the boxplot start (its ", choice$m0, " units are more than the MCD's ",
                      choice$m, ": no subset of ", choice$m, " units to compare)"))
    ratio <- format(exp(choice$log_ratio), digits = 3)
    threshold <- format(choice$threshold, digits = 3)
    if (choice$switched)
        paste0("the MCD start (the boxplot start's subset at m = ", choice$m,
               " has a determinant ", ratio, " times the MCD's, above ", threshold, ")")
    else paste0("the boxplot start (its subset at m = ", choice$m, " has a determinant ", ratio,
                " times the MCD's, at most ", threshold, ")")
}
