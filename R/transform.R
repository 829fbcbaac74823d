# Power transformations to multivariate normality monitored along a search:
# fs_transform() and the data it transforms.

fs_transform <- function(x, lambda0 = 1, family = c("boxcox", "yeojohnson"), start = "boxplot",
                         m0 = NULL, na.action = na.fail) {
    call <- match.call()
    family <- check_choice(family, transform_families, "family")
    x <- check_transform_data(x, family, na.action)
    lambda0 <- check_lambda(lambda0, ncol(x), "lambda0")
    search <- transform_search(x, lambda0, family, start, m0)
    terms <- transform_terms(x, family)
    path <- monitor_lambda(terms, search$membership, search$m, lambda0)
    vars <- colnames(x)
    dimnames(path$estimates) <- list(search$m, vars)
    names(path$statistic) <- names(path$converged) <- search$m
    structure(list(call = call, data = x, family = family, lambda0 = stats::setNames(lambda0, vars),
                   n = nrow(x), p = ncol(x), m0 = search$m0, m = search$m,
                   estimates = path$estimates, statistic = path$statistic, df = ncol(x),
                   converged = path$converged, start = search$start, joined = search$joined,
                   start_method = search$start_method,
                   transformed = power_transformed(x, lambda0, family)),
              class = "fs_transform")
}

# Data for a transformation: those of a search, positive for Box-Cox.
check_transform_data <- function(x, family, na.action, arg = "x") {
    x <- check_search_data(x, extra_rows = 1L, arg = arg,
                           na.action = check_na_action(na.action))
    attr(x, "na.action") <- NULL
    if (family == "boxcox") {
        low <- apply(x, 2L, min)
        if (any(low <= 0)) {
            bad <- which(low <= 0)
            stop("the Box-Cox family needs positive data; '", arg, "' has zero or negative ",
                 "values in ", paste0(colnames(x)[bad], " (smallest ", signif(low[bad], 4), ")",
                                      collapse = ", "),
                 "; family = \"yeojohnson\" transforms such columns", call. = FALSE)
        }
    }
    x
}

# A lambda for each of the p columns: one number for all, or p of them.
check_lambda <- function(lambda, p, arg) {
    if (!is.numeric(lambda) || !(length(lambda) %in% c(1L, p)) || !all(is.finite(lambda)))
        stop("'", arg, "' must be one finite number or ", p, " of them (one per column)",
             call. = FALSE)
    rep_len(as.double(lambda), p)
}

# The data x transformed with the normalised power transformation at lambda:
# column j divided by the geometric mean of its Jacobian, so that it keeps
# the units of y (for Box-Cox z = (y^lambda - 1) / (lambda g^(lambda - 1)),
# g the geometric mean of the column over all units).
power_transformed <- function(x, lambda, family) {
    raw <- if (family == "boxcox") list(log_base = log(x), negative = NULL)
           else list(log_base = log1p(abs(x)), negative = if (any(x < 0)) x < 0)
    w <- power_columns(raw, lambda)$w
    jacobian <- if (family == "boxcox") raw$log_base
                else ifelse(x < 0, -raw$log_base, raw$log_base)
    z <- sweep(w, 2L, exp((lambda - 1) * colMeans(jacobian)), "/")
    dimnames(z) <- dimnames(x)
    z
}

# The search ordered by the distances of the data transformed with lambda,
# with the subset of every step.
transform_search <- function(x, lambda, family, start, m0) {
    z <- power_transformed(x, lambda, family)
    if (!all(is.finite(z)))
        stop("the data transformed with lambda = (", format_powers(lambda),
             ") overflow; rescale the columns or choose smaller powers", call. = FALSE)
    fs_search(z, start = start, m0 = m0, monitor = "membership")
}

# The ML estimate of lambda on the subset of every step (the columns of the
# logical n x T 'membership'), each from the estimate of the step before
# (lambda0 at the first), with the likelihood-ratio statistic of lambda0.
# native = FALSE: the plain-R likelihood, the reference of the native one.
monitor_lambda <- function(terms, membership, m, lambda0, native = TRUE) {
    steps <- length(m)
    estimates <- matrix(NA_real_, steps, length(lambda0))
    statistic <- rep(NA_real_, steps)
    converged <- logical(steps)
    lambda <- lambda0
    for (t in seq_len(steps)) {
        loglik <- subset_loglik(terms, which(membership[, t]), native)
        fit <- maximise_loglik(loglik, lambda)
        converged[t] <- fit$converged
        if (!is.finite(fit$value))
            next
        lambda <- fit$lambda
        estimates[t, ] <- lambda
        statistic[t] <- max(0, 2 * (fit$value - loglik(lambda0)$value))
    }
    list(estimates = estimates, statistic = statistic, converged = converged)
}

print.fs_transform <- function(x, ...) {
    cat(transform_family_label(x$family), " transformations along a forward search on ",
        x$n, " units and ", plural(x$p, "variable"), "\n", sep = "")
    cat("Search ordered by the data transformed with lambda0 = (", format_powers(x$lambda0),
        "), m = ", x$m0, " ... ", x$n, "\n", sep = "")
    last <- length(x$m)
    cat(strwrap(paste0("Estimate at m = n: ",
                       paste0(names(x$lambda0), " ", signif(x$estimates[last, ], 3),
                              collapse = ", "))), sep = "\n")
    cat("Test of lambda = lambda0 at m = n: LR ", format(x$statistic[last], digits = 4),
        " on ", x$df, " df, p-value ",
        format.pval(stats::pchisq(x$statistic[last], x$df, lower.tail = FALSE), digits = 3),
        "\n", sep = "")
    cat(describe_last_run(x$statistic, x$m, stats::qchisq(0.99, x$df)), "\n", sep = "")
    if (!all(x$converged))
        cat("The estimate did not converge at ", plural(sum(!x$converged), "step"), "\n",
            sep = "")
    invisible(x)
}

# Powers for a message: "0, 0.5, 1".
format_powers <- function(lambda) paste(signif(lambda, 4), collapse = ", ")

transform_family_label <- function(family) {
    switch(family, boxcox = "Box-Cox", yeojohnson = "Yeo-Johnson")
}

# Where the statistic lies against 'bound' on the last run of steps: from
# which m on it stays above or below it to the end.
describe_last_run <- function(statistic, m, bound) {
    above <- statistic > bound
    above[is.na(above)] <- FALSE
    last <- length(m)
    differ <- which(above != above[last])
    from <- m[if (length(differ)) max(differ) + 1L else 1L]
    paste0("The test stays ", if (above[last]) "above" else "below", " its 99% point from m = ",
           from, if (from == m[1L]) " (every step)", " to m = n")
}

# Estimates and test at ten steps spread over the search, the last m = n.
summary.fs_transform <- function(object, ...) {
    table <- as.data.frame(object)
    rows <- unique(round(seq(1, nrow(table), length.out = min(10L, nrow(table)))))
    structure(list(family = object$family, n = object$n, p = object$p,
                   lambda0 = object$lambda0, table = table[rows, , drop = FALSE],
                   df = object$df),
              class = "summary.fs_transform")
}

print.summary.fs_transform <- function(x, ...) {
    cat(transform_family_label(x$family), " transformations, ", x$n, " units, ",
        plural(x$p, "variable"), "; H0: lambda = (", format_powers(x$lambda0),
        "), chi-square on ", x$df, " df\n\n", sep = "")
    print(x$table, digits = 3, row.names = FALSE)
    invisible(x)
}

# One row per step: the estimates (one column per variable), the statistic
# and its p-value.
as.data.frame.fs_transform <- function(x, row.names = NULL, optional = FALSE, ...) {
    est <- as.data.frame(x$estimates, optional = TRUE)
    names(est) <- paste0("lambda_", colnames(x$estimates))
    data.frame(m = x$m, est, statistic = unname(x$statistic),
               p.value = stats::pchisq(unname(x$statistic), x$df, lower.tail = FALSE),
               row.names = row.names, check.names = FALSE)
}

# The data transformed with 'lambda' (by default the transformation that
# ordered the search), ready for fs_search().
transform.fs_transform <- function(`_data`, lambda = NULL, ...) {
    fit <- `_data`
    lambda <- if (is.null(lambda)) fit$lambda0 else check_lambda(lambda, fit$p, "lambda")
    power_transformed(fit$data, lambda, fit$family)
}
