# The fan plot: for each variable j and each value l of a grid, a search of
# the data transformed with lambda_j = l (the others at lambda0), monitoring
# the signed square root of the likelihood-ratio test of lambda_j = l.

fs_fan <- function(x, lambda0 = 1, around = c(-1, -0.5, 0, 0.5, 1), vars = NULL,
                   family = c("boxcox", "yeojohnson"), start = "boxplot", m0 = NULL,
                   cores = 1L, cluster = NULL, na.action = na.fail) {
    call <- match.call()
    family <- check_choice(family, transform_families, "family")
    x <- check_transform_data(x, family, na.action)
    p <- ncol(x)
    lambda0 <- check_lambda(lambda0, p, "lambda0")
    if (!is.numeric(around) || length(around) == 0L || !all(is.finite(around)) ||
        anyDuplicated(around))
        stop("'around' must be distinct finite numbers, the values of lambda to test",
             call. = FALSE)
    around <- sort(as.double(around))
    vars <- check_fan_vars(vars, colnames(x))
    if (!is.null(m0))
        m0 <- check_count(m0, "m0", min = p + 1L, max = nrow(x))
    start <- check_search_start(start, nrow(x), p, m0)
    cluster <- check_cluster(cluster)
    cores <- if (is.null(cluster)) usable_cores(check_cores(cores, hint = "pass a 'cluster'"))
             else check_count(cores, "cores", min = 1L)
    # The searches of the fan: one per variable and value, each transformed
    # data set searched apart, in parallel like random starts.
    grid <- expand.grid(lambda = around, variable = vars, stringsAsFactors = FALSE)
    items <- Map(function(j, l) list(j = j, l = l), match(grid$variable, colnames(x)),
                 grid$lambda)
    # One piece of consecutive curves per process: a fork costs about as much
    # as a curve of a few hundred units.
    workers <- max(1L, cluster_workers(cluster, cores))
    pieces <- map_pieces(seq_along(items), fan_curves, fan_items = items, data = x,
                         lambda0 = lambda0, family = family, start = start, m0 = m0,
                         piece_size = ceiling(length(items) / workers), cores = cores,
                         cluster = cluster)
    curves <- unlist(pieces, recursive = FALSE)
    long <- do.call(rbind, Map(function(item, curve) {
        data.frame(variable = colnames(x)[item$j], lambda = item$l, m = curve$m,
                   statistic = curve$statistic, estimate = curve$estimate,
                   stringsAsFactors = FALSE)
    }, items, curves))
    structure(list(call = call, data = x, family = family,
                   lambda0 = stats::setNames(lambda0, colnames(x)), around = around,
                   vars = vars, n = nrow(x), p = p, curves = long),
              class = "fs_fan")
}

# The variables of the fan: all by default, else names or numbers.
check_fan_vars <- function(vars, names) {
    if (is.null(vars))
        return(names)
    if (is.numeric(vars)) {
        if (!all(vars %in% seq_along(names)) || anyDuplicated(vars))
            stop("'vars' must be distinct column numbers between 1 and ", length(names),
                 call. = FALSE)
        return(names[vars])
    }
    if (!is.character(vars) || anyDuplicated(vars) || !all(vars %in% names))
        stop("'vars' must be distinct column names of 'x'; unknown: ",
             paste(setdiff(vars, names), collapse = ", "), call. = FALSE)
    vars
}

# One curve of the fan, for variable item$j and value item$l: along the
# search of the data transformed with lambda_j = l (the others at lambda0),
# the signed square root of the likelihood-ratio test of lambda_j = l, the
# other lambdas at their estimates under that hypothesis: positive where
# the subset's estimate of lambda_j exceeds l. Both maximisations start
# from their own maximiser at the step before. A function of the namespace,
# so that cluster workers find it by reference.
fan_curve <- function(item, data, lambda0, family, start, m0, native = TRUE) {
    lambda <- lambda0
    lambda[item$j] <- item$l
    search <- transform_search(data, lambda, family, start, m0)
    terms <- transform_terms(data, family)
    steps <- length(search$m)
    statistic <- estimate <- rep(NA_real_, steps)
    free <- lambda
    held <- lambda
    others <- seq_along(lambda)[-item$j]
    for (t in seq_len(steps)) {
        loglik <- subset_loglik(terms, which(search$membership[, t]), native)
        full <- maximise_loglik(loglik, free)
        null <- if (length(others)) maximise_loglik(loglik, held, free = others)
                else list(lambda = held, value = loglik(held)$value)
        if (!is.finite(full$value) || !is.finite(null$value))
            next
        free <- full$lambda
        held <- null$lambda
        estimate[t] <- free[item$j]
        statistic[t] <- sign(free[item$j] - item$l) *
            sqrt(max(0, 2 * (full$value - null$value)))
    }
    list(m = search$m, statistic = statistic, estimate = estimate)
}

# The curves fan_items[rows], for map_pieces() (whose workers take an
# argument named "items" of their own).
fan_curves <- function(rows, fan_items, data, lambda0, family, start, m0) {
    lapply(fan_items[rows], fan_curve, data = data, lambda0 = lambda0, family = family,
           start = start, m0 = m0)
}

print.fs_fan <- function(x, ...) {
    cat("Fan plot of ", transform_family_label(x$family), " transformations: ", x$n,
        " units, lambda = ", format_powers(x$around), " for ",
        paste(x$vars, collapse = ", "), "\n", sep = "")
    print_fan_choice(fan_summary(x, 0.99))
    invisible(x)
}

# For every curve: its value at m = n, whether it ends inside the band of
# 'level', and the last m at which it lay inside (the step after which it
# leaves the band for good, n where it ends inside).
fan_summary <- function(x, level) {
    band <- stats::qnorm(1 - (1 - level) / 2)
    keys <- unique(x$curves[c("variable", "lambda")])
    rows <- lapply(seq_len(nrow(keys)), function(i) {
        curve <- x$curves[x$curves$variable == keys$variable[i] &
                          x$curves$lambda == keys$lambda[i], ]
        inside <- which(abs(curve$statistic) <= band)
        final <- curve$statistic[nrow(curve)]
        data.frame(variable = keys$variable[i], lambda = keys$lambda[i], final = final,
                   inside = isTRUE(abs(final) <= band),
                   last_inside = if (length(inside)) curve$m[max(inside)] else NA_integer_,
                   stringsAsFactors = FALSE)
    })
    structure(do.call(rbind, rows), band = band, level = level, n = x$n)
}

# The values of lambda whose curves end inside the band, by variable.
print_fan_choice <- function(table) {
    band <- attr(table, "band")
    cat("Ending inside +-", format(band, digits = 3), " (", format_level(attr(table, "level")),
        "):\n", sep = "")
    for (v in unique(table$variable)) {
        rows <- table[table$variable == v, ]
        ok <- rows$lambda[rows$inside]
        cat("  ", v, ": ", if (length(ok)) format_powers(ok) else "none",
            "\n", sep = "")
    }
}

summary.fs_fan <- function(object, level = 0.99, ...) {
    structure(list(table = fan_summary(object, check_level(level, "level")),
                   family = object$family, n = object$n),
              class = "summary.fs_fan")
}

print.summary.fs_fan <- function(x, ...) {
    cat("Fan plot of ", transform_family_label(x$family), " transformations, ", x$n,
        " units: the signed root of the LR test of lambda_j = value at m = n\n\n", sep = "")
    print(x$table, digits = 3, row.names = FALSE)
    cat("\n")
    print_fan_choice(x$table)
    invisible(x)
}

# The curves in long form: variable, lambda, m, the signed root statistic
# and the estimate of lambda_j on the subset.
as.data.frame.fs_fan <- function(x, row.names = NULL, optional = FALSE, ...) {
    out <- x$curves
    if (!is.null(row.names))
        rownames(out) <- row.names
    out
}

# The data transformed with 'lambda' (by default lambda0), for fs_search().
transform.fs_fan <- function(`_data`, lambda = NULL, ...) {
    fit <- `_data`
    lambda <- if (is.null(lambda)) fit$lambda0 else check_lambda(lambda, fit$p, "lambda")
    power_transformed(fit$data, lambda, fit$family)
}
