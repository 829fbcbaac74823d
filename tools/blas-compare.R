# Runs a fixed set of searches and compares their results across BLAS
# libraries and thread counts. Used by tools/openblas.sh; needs the package
# installed (in R_LIBS) and robustbase.
#
#   Rscript tools/blas-compare.R record FILE
#       runs the searches under whatever BLAS this R loads and saves their
#       results to FILE (an .rds), after printing which BLAS that is;
#   Rscript tools/blas-compare.R compare REFERENCE [THREADS ...]
#       records the searches in fresh R processes, twice for each
#       OPENBLAS_NUM_THREADS in THREADS (default 1 and 4), under the BLAS
#       that this R loads, and checks them: identical to the last bit from
#       run to run and across thread counts, and against REFERENCE
#       (recorded with the reference BLAS) within the tolerances of
#       tests/testthat/helper-policy.R: distances, covariances, determinants
#       and the series derived from the distances to tol_lapack relative,
#       means to tol_summation; starts, subsets, entry steps, final order
#       and declared outliers identical. Random starts of p + 1 units whose
#       first step cuts through an exact tie may follow other paths; all
#       others must agree. Prints a table of the largest relative
#       differences; exits non-zero on any failure.

args <- commandArgs(trailingOnly = TRUE)
file_arg <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))
root <- normalizePath(file.path(dirname(file_arg), ".."))
policy <- new.env()
sys.source(file.path(root, "tests", "testthat", "helper-policy.R"), envir = policy)

suppressPackageStartupMessages(library(forwardsearch))

blas_report <- function() {
    si <- utils::sessionInfo()
    tasks <- length(list.files("/proc/self/task"))
    threads <- Sys.getenv("OPENBLAS_NUM_THREADS", "unset")
    sprintf("BLAS %s, LAPACK %s; OPENBLAS_NUM_THREADS=%s, %s threads in this R process",
            si$BLAS, si$LAPACK, threads, if (tasks > 0L) tasks else "?")
}

# Two well-separated groups, the second of 'share' of the n units shifted.
mixture <- function(n, p, share, shift, seed) {
    set.seed(seed)
    x <- matrix(stats::rnorm(n * p), n, p)
    k <- round(share * n)
    x[seq_len(k), ] <- x[seq_len(k), ] + shift
    colnames(x) <- paste0("v", seq_len(p))
    x
}

# The random-start data, also needed to find the starts' ties.
random_data <- function() mixture(300, 5, 0.3, 4, 13)

# The searches, each a function returning the result to compare. Small real
# data sets with each start method, scaled distances, a large search whose
# BLAS calls are big enough for OpenBLAS to use its threads, a simulated
# envelope (searches on normal data) and random starts, sequential and forked.
# The random starts of fs_search have p + 2 units, which meet no exact tie;
# fs_random_starts keeps its default of p + 1.
searches <- list(
    hbk = function() fs_search(robustbase::hbk[, 1:3]),
    hbk_mcd = function() { set.seed(1); fs_search(robustbase::hbk[, 1:3], start = "mcd") },
    hbk_scaled = function() fs_search(robustbase::hbk[, 1:3], scaled = TRUE),
    stackloss = function() fs_search(datasets::stackloss),
    swiss_random = function() fs_search(datasets::swiss, start = "random", m0 = 8, seed = 3),
    mixture_2000x12 = function() fs_search(mixture(2000, 12, 0.1, 2.5, 11), start = "random",
                                           m0 = 14, seed = 5, monitor = fs_monitor()),
    envelope_sim = function() fs_envelope(120, 4, 10, method = "simulation", nsim = 200, seed = 7),
    random_starts = function() fs_random_starts(random_data(), k = 40, seed = 17),
    random_starts_forked = function() fs_random_starts(random_data(), k = 40, seed = 17,
                                                       cores = 2L))

record <- function(file) {
    cat("record: ", blas_report(), "\n", sep = "")
    results <- list()
    for (case in names(searches)) {
        time <- system.time(results[[case]] <- searches[[case]]())
        # CPU time well above the elapsed time: BLAS threads took part.
        if (case == "mixture_2000x12")
            cat(sprintf("  %s: %.1f s elapsed, %.1f s CPU\n", case, time[["elapsed"]],
                        time[["user.self"]] + time[["sys.self"]]))
    }
    si <- utils::sessionInfo()
    saveRDS(list(blas = blas_report(), libraries = c(si$BLAS, si$LAPACK), results = results),
            file)
}

# Largest relative difference of a from b over their finite values, by
# rel_diff of the test policy (0 when both are NULL); Inf when their shapes
# or their non-finite values differ.
rel <- function(a, b) {
    if (is.null(a) && is.null(b)) return(0)
    a <- unclass(a)
    b <- unclass(b)
    if (!identical(dim(a), dim(b)) || length(a) != length(b) ||
        !identical(is.finite(b), is.finite(a)) || !identical(a[!is.finite(a)], b[!is.finite(b)]))
        return(Inf)
    fin <- is.finite(b)
    policy$rel_diff(a[fin], b[fin])
}

# Largest difference of the p x p x T covariances a from b, element (i, j)
# relative to sqrt(b_ii b_jj): a covariance near zero is known only to the
# precision of the variances, which rounding in any summation order leaves.
rel_cov <- function(a, b) {
    if (is.null(a) && is.null(b)) return(0)
    if (!identical(dim(a), dim(b)) || !all(is.finite(a)) || !all(is.finite(b))) return(Inf)
    v <- matrix(apply(b, 3L, diag), dim(b)[1L])
    scale <- array(apply(v, 2L, function(d) sqrt(outer(d, d))), dim(b))
    max(abs(a - b) / pmax(scale, 1e-300))
}

# Starts of p + 1 units whose first step cuts through a tie. The p + 1
# units of such a fit are all at distance (m0 - 1) / sqrt(m0); when between
# 2 and m0 units outside are closer, the next subset keeps some of the
# start's units and drops others, and rounding alone decides which.
# Distances within 1e-6 of the tied value count as tied too.
first_step_ties <- function(x, starts) {
    m0 <- ncol(starts)
    if (m0 != ncol(x) + 1L) return(logical(nrow(starts)))
    tied <- (m0 - 1) / sqrt(m0)
    apply(starts, 1L, function(s) {
        d <- sqrt(stats::mahalanobis(x[-s, , drop = FALSE], colMeans(x[s, , drop = FALSE]),
                                     stats::cov(x[s, , drop = FALSE])))
        closer <- sum(d < tied * (1 - 1e-6))
        any(abs(d / tied - 1) <= 1e-6) || (closer >= 2L && closer <= m0)
    })
}

# The comparison of one result with its reference: the largest relative
# difference of each numeric group, the names of the components that had
# to be identical and are not, and a note.
compare_one <- function(res, ref) {
    note <- character()
    if (inherits(ref, "fs_search")) {
        series <- c("maxInside", "mthDistance", "minOutside", "nextDistance")
        exact <- c("start", "m", "membership", "joined", "final_order")
        diffs <- c(distances = rel(res$distances, ref$distances),
                   covariances = rel_cov(res$covariances, ref$covariances),
                   determinants = rel(res$determinants, ref$determinants),
                   series = max(vapply(series, function(s) rel(res[[s]], ref[[s]]), 0)),
                   means = rel(res$means, ref$means))
        differ <- exact[!vapply(exact, function(s) identical(res[[s]], ref[[s]]), NA)]
        # The decision must be the same; the numbers in its trace (envelope
        # values, simulated bands) agree to rounding like the other series.
        decision <- c("units", "signal", "homogeneous")
        if (!identical(res$outliers[decision], ref$outliers[decision]))
            differ <- c(differ, "outliers")
        if (!identical(res$means, ref$means))
            note <- "means in another summation order at some step"
    } else if (inherits(ref, "fs_envelope")) {
        diffs <- c(series = rel(res, ref))
        differ <- if (!identical(attributes(res), attributes(ref))) "attributes" else character()
    } else {
        # Random starts: the searches whose first step cut through a tie may
        # follow other paths; all others must agree.
        ties <- first_step_ties(random_data(), ref$starts)
        by_start <- vapply(seq_len(ncol(ref$nextDistance)), function(j)
            rel(res$nextDistance[, j], ref$nextDistance[, j]), 0)
        other <- by_start >= policy$tol_lapack
        diffs <- c(series = max(by_start[!ties], 0))
        differ <- c(if (!identical(res$starts, ref$starts)) "starts",
                    if (any(other & !ties)) sprintf("paths of %d starts without a tie",
                                                    sum(other & !ties)))
        note <- sprintf("%d of %d starts tied at the first step, %d of them took another path",
                        sum(ties), length(ties), sum(other & ties))
    }
    list(diffs = diffs, differ = differ, note = note)
}

compare <- function(reference, threads) {
    ref <- readRDS(reference)
    cat("reference: ", ref$blas, "\n", sep = "")
    work <- tempfile("blas-compare")
    dir.create(work)
    on.exit(unlink(work, recursive = TRUE))
    rscript <- file.path(R.home("bin"), "Rscript")
    runs <- list()
    for (k in threads) for (r in 1:2) {
        out <- file.path(work, sprintf("threads%s-run%d.rds", k, r))
        status <- system2(rscript, c(shQuote(file_arg), "record", shQuote(out)),
                          env = paste0("OPENBLAS_NUM_THREADS=", k))
        if (status != 0L || !file.exists(out))
            stop("the searches failed with OPENBLAS_NUM_THREADS=", k, call. = FALSE)
        runs[[sprintf("%s threads, run %d", k, r)]] <- readRDS(out)
    }
    failures <- character()
    first <- runs[[1L]]
    if (identical(first$libraries, ref$libraries))
        failures <- c(failures, "the runs loaded the reference's BLAS, not another one")

    # Identical from run to run and across thread counts, case by case.
    same <- TRUE
    for (name in names(runs)[-1L])
        for (case in names(searches))
            if (!identical(runs[[name]]$results[[case]], first$results[[case]])) {
                same <- FALSE
                failures <- c(failures, sprintf("%s: %s differs from %s", case, name,
                                                names(runs)[1L]))
            }
    # The forked random starts give the sequential ones.
    if (!identical(first$results$random_starts_forked$nextDistance,
                   first$results$random_starts$nextDistance))
        failures <- c(failures, "random starts: forked workers differ from one process")

    # Against the reference BLAS.
    tolerance <- c(distances = policy$tol_lapack, covariances = policy$tol_lapack,
                   determinants = policy$tol_lapack, series = policy$tol_lapack,
                   means = policy$tol_summation)
    table <- matrix(NA_real_, length(searches), length(tolerance),
                    dimnames = list(names(searches), names(tolerance)))
    exact <- setNames(character(length(searches)), names(searches))
    notes <- character()
    for (case in names(searches)) {
        cmp <- compare_one(first$results[[case]], ref$results[[case]])
        table[case, names(cmp$diffs)] <- cmp$diffs
        exact[case] <- if (length(cmp$differ)) "DIFFER" else "identical"
        for (g in names(cmp$diffs))
            if (!(cmp$diffs[[g]] < tolerance[[g]]))
                failures <- c(failures, sprintf("%s: %s differ from the reference by %.3g relative",
                                                case, g, cmp$diffs[[g]]))
        if (length(cmp$differ))
            failures <- c(failures, sprintf("%s: %s not identical to the reference", case,
                                            toString(cmp$differ)))
        if (length(cmp$note))
            notes <- c(notes, sprintf("%s: %s", case, cmp$note))
    }
    cat("\nLargest relative difference from the reference BLAS; tolerances:",
        paste(names(tolerance), signif(tolerance, 3), sep = " ", collapse = ", "), "\n")
    cat("(covariances relative to sqrt(s_ii s_jj); 'exact': start, subsets, entry steps,",
        "final order, outliers)\n")
    shown <- ifelse(is.na(table), "-", formatC(table, format = "e", digits = 2))
    old <- options(width = 200)
    print(noquote(cbind(shown, exact = exact)))
    options(old)
    if (length(notes))
        cat(paste0("  ", notes, "\n"), sep = "")
    cat("\nRuns with OPENBLAS_NUM_THREADS =", paste(threads, collapse = ", "), "(twice each):",
        if (same) "identical to the last bit" else "NOT identical", "\n")
    if (length(failures)) {
        cat("\nFAILED:\n", paste0("  ", failures, "\n"), sep = "")
        quit(status = 1)
    }
    cat("All checks passed.\n")
}

if (length(args) >= 2L && args[1L] == "record") {
    record(args[2L])
} else if (length(args) >= 2L && args[1L] == "compare") {
    compare(args[2L], if (length(args) > 2L) args[-(1:2)] else c("1", "4"))
} else {
    stop("usage: blas-compare.R record FILE | compare REFERENCE [THREADS ...]", call. = FALSE)
}
