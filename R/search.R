# The forward search as users call it: fs_search() and its methods.

# Above this many cells (n units times T steps) the n x T statistics, the
# distances (8 bytes a cell) and the membership (4 bytes), are left out of
# the default monitors: at n = 2000 they take 48 MB, at n = 20000 4.8 GB.
default_cell_limit <- 4e6

default_monitor <- function(n, m0) {
    if (as.double(n) * (n - m0 + 1) <= default_cell_limit)
        return(monitor_names)
    message("n = ", n, ": distances and membership are not monitored by default ",
            "(they would take ", format_bytes(12 * as.double(n) * (n - m0 + 1)), "); ",
            "pass monitor = fs_monitor() to keep them")
    setdiff(monitor_names, c("distances", "membership"))
}

format_bytes <- function(bytes) {
    units <- c("bytes", "kB", "MB", "GB", "TB")
    k <- max(0, min(length(units) - 1, floor(log(max(bytes, 1), 1000))))
    paste(signif(bytes / 1000^k, 3), units[k + 1])
}

# The statistics a search can monitor.
fs_monitor <- function() monitor_names

# The start of a search: 1-based unit indices chosen by 'start'.
choose_start <- function(x, start, m0, seed) {
    n <- nrow(x)
    p <- ncol(x)
    if (!is.null(m0))
        m0 <- check_count(m0, "m0", min = p + 1L, max = n)
    if (is.numeric(start)) {
        start <- check_start(start, n, p)
        if (!is.null(m0) && m0 != length(start))
            stop("'m0' (", m0, ") must equal the number of units in 'start' (",
                 length(start), ")", call. = FALSE)
        return(list(units = start, method = "given"))
    }
    if (!is.character(start) || length(start) != 1L || is.na(start))
        stop("'start' must be unit numbers or one of \"boxplot\", \"mcd\", \"random\"",
             call. = FALSE)
    method <- check_choice(start, c("boxplot", "mcd", "random"), "start")
    units <- switch(method,
        boxplot = fs_start_boxplot(x, m0),
        mcd = start_mcd(x, m0),
        random = with_seed(seed, sample.int(n, if (is.null(m0)) p + 1L else m0)))
    list(units = as.integer(units), method = method)
}

# The units closest to the robust fit of the minimum covariance determinant
# estimator; by default the tenth of the units closest to it, at least p + 1.
start_mcd <- function(x, m0) {
    if (!requireNamespace("robustbase", quietly = TRUE))
        stop("start = \"mcd\" needs the package 'robustbase'; install it or use ",
             "start = \"boxplot\"", call. = FALSE)
    n <- nrow(x)
    p <- ncol(x)
    if (is.null(m0))
        m0 <- min(n, max(p + 1L, ceiling(n / 10)))
    fit <- robustbase::covMcd(x)
    order(stats::mahalanobis(x, fit$center, fit$cov))[seq_len(m0)]
}

# Evaluates 'expr' with the RNG seeded by 'seed' (when not NULL), leaving the
# caller's random number stream as it was.
with_seed <- function(seed, expr) {
    if (is.null(seed))
        return(expr)
    seed <- check_count(seed, "seed", min = -.Machine$integer.max)
    if (exists(".Random.seed", envir = globalenv(), inherits = FALSE)) {
        saved <- get(".Random.seed", envir = globalenv(), inherits = FALSE)
        on.exit(assign(".Random.seed", saved, envir = globalenv()))
    } else {
        on.exit(rm(".Random.seed", envir = globalenv()))
    }
    set.seed(seed)
    expr
}

fs_search <- function(x, start = "boxplot", m0 = NULL, scaled = FALSE, monitor = NULL,
                      seed = NULL) {
    call <- match.call()
    x <- check_data(x)
    n <- nrow(x)
    p <- ncol(x)
    if (n < p + 1L)
        stop("'x' must have more rows than columns (n = ", n, ", p = ", p, ")", call. = FALSE)
    if (is.null(rownames(x)))
        rownames(x) <- seq_len(n)
    if (is.null(colnames(x)))
        colnames(x) <- paste0("V", seq_len(p))
    check_not_constant(x)
    scaled <- check_flag(scaled, "scaled")
    if (!is.null(seed))
        seed <- check_count(seed, "seed", min = -.Machine$integer.max)
    begin <- choose_start(x, start, m0, seed)
    m0 <- length(begin$units)
    if (is.null(monitor))
        monitor <- default_monitor(n, m0)
    check_monitor(monitor)

    fit <- fs_engine(x, begin$units, monitor = monitor, scaled = scaled)
    m <- fit$m
    steps <- length(m)
    inner <- m[-steps]
    vars <- colnames(x)
    named <- function(v, at) if (!is.null(v)) stats::setNames(v, at)
    covariances <- NULL
    if (!is.null(fit$covariances)) {
        # Column of the packed triangle that holds element (i, j) of S:
        # j' (j' + 1) / 2 + i' for i' = min(i, j), j' = max(i, j), 0-based.
        lo <- pmin(row(diag(p)), col(diag(p))) - 1L
        hi <- pmax(row(diag(p)), col(diag(p))) - 1L
        packed <- (hi * (hi + 1L)) %/% 2L + lo + 1L
        covariances <- array(t(fit$covariances)[packed, ], c(p, p, steps), list(vars, vars, m))
    }
    membership <- NULL
    joined <- NULL
    if (!is.null(fit$membership)) {
        membership <- fit$membership == 1L
        dimnames(membership) <- list(rownames(x), m)
        joined <- joining_step(membership, m)
    }
    res <- list(call = call, data = x, n = n, p = p, m0 = m0, m = m, scaled = scaled,
                start = begin$units, start_method = begin$method, monitor = monitor,
                distances = fit$distances, means = fit$means, covariances = covariances,
                determinants = named(fit$determinants, m),
                membership = membership, joined = joined,
                maxInside = named(fit$maxInside, m), mthDistance = named(fit$mthDistance, m),
                minOutside = named(fit$minOutside, inner),
                nextDistance = named(fit$nextDistance, inner),
                final_order = fit$sorted)
    class(res) <- "fs_search"
    res$outliers <- if (!is.null(res$minOutside) && (!is.null(membership) || n <= 5000))
        fs_outliers(res)
    res
}

# The subset size at which each unit entered the subset for the last time
# (m0 for units in every subset), by unit.
joining_step <- function(membership, m) {
    n <- nrow(membership)
    # The cells outside the subset in column-major order, so that within a
    # unit's row the columns increase and the last assignment is its last.
    out <- which(!membership) - 1L
    last_out <- integer(n)
    last_out[out %% n + 1L] <- out %/% n + 1L
    stats::setNames(m[pmin(last_out + 1L, length(m))], rownames(membership))
}

print.fs_search <- function(x, ...) {
    cat("Forward search on", x$n, "units and", x$p, "variables",
        if (x$scaled) "(scaled distances)", "\n")
    cat("Start:", x$m0, "units",
        switch(x$start_method, given = "given by the caller",
               boxplot = "inside the robust bivariate boxplots",
               mcd = "closest to the MCD fit", random = "drawn at random"), "\n")
    cat("Steps: m =", x$m0, "...", x$n, "\n")
    if (!is.null(x$outliers))
        print(x$outliers, header = FALSE)
    invisible(x)
}

summary.fs_search <- function(object, ...) {
    last <- function(v, k = 6L) if (!is.null(v)) utils::tail(v, k)
    entry <- NULL
    if (!is.null(object$joined)) {
        late <- order(object$joined, decreasing = TRUE)[seq_len(min(10L, object$n))]
        entry <- data.frame(unit = names(object$joined)[late], joined = object$joined[late],
                            row.names = NULL)
    }
    structure(list(n = object$n, p = object$p, m0 = object$m0, scaled = object$scaled,
                   start = object$start, start_method = object$start_method,
                   boundary = last(as.data.frame(object), 8L), entry = entry,
                   outliers = object$outliers),
              class = "summary.fs_search")
}

print.summary.fs_search <- function(x, ...) {
    cat("Forward search on", x$n, "units and", x$p, "variables\n")
    cat("Start (", x$start_method, ", m0 = ", x$m0, "): ",
        paste(utils::head(x$start, 20L), collapse = " "),
        if (length(x$start) > 20L) " ...", "\n", sep = "")
    if (!is.null(x$boundary) && nrow(x$boundary)) {
        cat("\nDistances at the subset's boundary, last steps:\n")
        print(x$boundary, digits = 4, row.names = FALSE)
    }
    if (!is.null(x$entry)) {
        cat("\nUnits that joined the subset last:\n")
        print(x$entry, row.names = FALSE)
    }
    cat("\n")
    if (!is.null(x$outliers))
        print(x$outliers)
    invisible(x)
}

as.data.frame.fs_search <- function(x, row.names = NULL, optional = FALSE, ...) {
    steps <- length(x$m)
    pad <- function(v) if (is.null(v)) rep(NA_real_, steps) else c(v, rep(NA_real_, steps - length(v)))
    data.frame(m = x$m, maxInside = pad(x$maxInside), mthDistance = pad(x$mthDistance),
               minOutside = pad(x$minOutside), nextDistance = pad(x$nextDistance),
               row.names = row.names)
}
