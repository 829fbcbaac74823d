# Argument checks of the exported functions, run once at the boundary. Each
# returns its argument in the form handed on (to native code or to the
# internal functions, which check nothing again), or stops with a message
# naming the argument.

# A numeric (or logical) matrix, data frame or vector of finite values, as a
# double matrix with row names (unit numbers by default) and column names
# (V1, V2, ... by default). Rows with missing values (NA or NaN) are refused
# with their count and numbers, or, with na.action = "omit", left out with a
# message saying which: the rows kept keep their names (by default their row
# numbers in 'x') and the result has the attribute "na.action", the input
# numbers of the rows left out named by row, of class "omit" as from
# stats::na.omit(). NULL: the caller takes no na.action.
check_data <- function(x, arg = "x", na.action = NULL) {
    if (is.data.frame(x)) {
        numeric_cols <- vapply(x, function(col) is.numeric(col) || is.logical(col), NA)
        if (!all(numeric_cols))
            stop("'", arg, "' must have numeric columns only; not numeric: ",
                 paste(names(x)[!numeric_cols], collapse = ", "), call. = FALSE)
        x <- as.matrix(x)
    }
    if (is.numeric(x) && is.null(dim(x)))
        x <- matrix(x, ncol = 1L, dimnames = list(names(x), NULL))
    if (!is.matrix(x) || !(is.numeric(x) || is.logical(x)))
        stop("'", arg, "' must be a numeric matrix or data frame", call. = FALSE)
    if (nrow(x) < 1L || ncol(x) < 1L)
        stop("'", arg, "' must have at least one row and one column", call. = FALSE)
    if (any(is.infinite(x)))
        stop("'", arg, "' must not contain infinite values", call. = FALSE)
    storage.mode(x) <- "double"
    if (is.null(rownames(x)))
        rownames(x) <- seq_len(nrow(x))
    # Unnamed columns, all or some, are named by their place: V1, V2, ...
    blank <- if (is.null(colnames(x))) rep(TRUE, ncol(x))
             else is.na(colnames(x)) | !nzchar(colnames(x))
    if (any(blank))
        colnames(x)[blank] <- paste0("V", which(blank))
    if (anyNA(x))
        x <- missing_rows_handled(x, arg, na.action)
    x
}

# The rows of x with missing values: refused, or left out with a message
# (na.action = "omit"); see check_data().
missing_rows_handled <- function(x, arg, na.action) {
    rows <- which(rowSums(is.na(x)) > 0L)
    which_rows <- paste0(plural(length(rows), "row"), " (", format_rows(rownames(x)[rows]), ")")
    kept <- nrow(x) - length(rows)
    if (!identical(na.action, "omit"))
        stop("'", arg, "' has missing values (NA or NaN) in ", which_rows,
             if (!is.null(na.action))
                 paste0("; na.action = na.omit leaves them out and searches the other ", kept),
             call. = FALSE)
    message("'", arg, "': ", which_rows, " with missing values left out; ",
            "the search runs on the other ", kept)
    structure(x[-rows, , drop = FALSE],
              na.action = structure(rows, names = rownames(x)[rows], class = "omit"))
}

# The input row numbers of the n units searched, the rows 'omitted' (NULL
# or stats::na.omit()'s "na.action") left out.
input_rows <- function(n, omitted) {
    if (!length(omitted))
        return(seq_len(n))
    seq_len(n + length(omitted))[-omitted]
}

# c("111", "116"): names as R code.
quoted_names <- function(names) {
    paste0("c(", paste(encodeString(names, quote = "\""), collapse = ", "), ")")
}

# Row names for a message: the first ten, then how many more.
format_rows <- function(names) {
    shown <- utils::head(names, 10L)
    paste0(paste(shown, collapse = ", "),
           if (length(names) > 10L) paste0(" and ", length(names) - 10L, " more"))
}

# stats::na.fail or stats::na.omit (or their names), as "fail" or "omit".
check_na_action <- function(na.action, arg = "na.action") {
    if (is.character(na.action) && length(na.action) == 1L &&
        na.action %in% c("na.fail", "na.omit"))
        return(sub("^na[.]", "", na.action))
    if (identical(na.action, stats::na.fail))
        return("fail")
    if (identical(na.action, stats::na.omit))
        return("omit")
    stop("'", arg, "' must be na.fail (refuse rows with missing values) or na.omit ",
         "(leave them out)", call. = FALSE)
}

# Data for a search: check_data() with at least p + extra_rows rows, no
# constant column (a constant column makes every subset's covariance
# singular, and every distance NaN) and no collinear columns (which make
# every subset's covariance singular up to rounding).
check_search_data <- function(x, extra_rows, arg = "x", na.action = NULL) {
    x <- check_data(x, arg, na.action)
    check_rows(x, ncol(x) + extra_rows, paste("p +", extra_rows), arg)
    constant <- apply(x, 2L, function(col) all(col == col[1L]))
    if (any(constant))
        stop("'", arg, "' has constant columns, whose covariance is singular: ",
             paste(colnames(x)[constant], collapse = ", "), call. = FALSE)
    collinear <- collinear_columns(x)
    if (length(collinear))
        stop("'", arg, "' has collinear columns, whose covariance is singular (smallest ",
             "singular value of the centred, scaled data at most ", rank_tolerance,
             " times the largest): ", paste(collinear, collapse = ", "), call. = FALSE)
    x
}

# Data for robust bivariate boxplots: no pair of columns on which the units
# lie on a line, to the rank tolerance of collinear_columns().
check_boxplot_pairs <- function(x, arg = "x") {
    # A pair is collinear to that tolerance only where its correlation lies
    # within about 1e-14 of 1 in absolute value: only the pairs within 1e-6
    # of it (or with a constant column, or overflowing) need the full test.
    r <- suppressWarnings(stats::cor(x))
    doubt <- which(upper.tri(r) & !(abs(r) < 1 - 1e-6), arr.ind = TRUE)
    doubt <- doubt[order(doubt[, 1L], doubt[, 2L]), , drop = FALSE] # combn's order
    for (k in seq_len(nrow(doubt))) {
        vars <- sort(doubt[k, ])
        if (length(collinear_columns(x[, vars, drop = FALSE])))
            stop("'", arg, "': the units lie on a line in variables '", colnames(x)[vars[1L]],
                 "' and '", colnames(x)[vars[2L]], "' (smallest singular value of the ",
                 "centred, scaled pair at most ", rank_tolerance, " times the largest)",
                 call. = FALSE)
    }
    x
}

# At least 'min' rows ('what' says how the minimum arises, as "p + 1").
check_rows <- function(x, min, what = NULL, arg = "x") {
    if (nrow(x) < min)
        stop("'", arg, "' must have at least ", if (!is.null(what)) paste(what, "= "), min,
             " rows (n = ", nrow(x), ", p = ", ncol(x), ")", call. = FALSE)
    x
}

check_count <- function(value, arg, min = 1L, max = .Machine$integer.max) {
    if (!is.numeric(value) || length(value) != 1L || is.na(value) || value != round(value))
        stop("'", arg, "' must be a single whole number", call. = FALSE)
    if (value < min || value > max)
        stop("'", arg, "' must be between ", min, " and ", max, ", not ", value, call. = FALSE)
    as.integer(value)
}

# NULL (no seed) or a whole number.
check_seed <- function(seed, arg = "seed") {
    if (is.null(seed))
        return(NULL)
    check_count(seed, arg, min = -.Machine$integer.max)
}

check_flag <- function(value, arg) {
    if (!is.logical(value) || length(value) != 1L || is.na(value))
        stop("'", arg, "' must be TRUE or FALSE", call. = FALSE)
    value
}

# A single probability strictly between 0 and 1.
check_level <- function(value, arg) {
    if (!is.numeric(value) || length(value) != 1L || !is.finite(value) ||
        value <= 0 || value >= 1)
        stop("'", arg, "' must be a number strictly between 0 and 1", call. = FALSE)
    value
}

# One or more probabilities strictly between 0 and 1.
check_levels <- function(value, arg = "levels") {
    if (!is.numeric(value) || !is.null(dim(value)) || length(value) == 0L || anyNA(value) ||
        any(value <= 0 | value >= 1))
        stop("'", arg, "' must be probabilities strictly between 0 and 1", call. = FALSE)
    as.double(value)
}

check_positive <- function(value, arg) {
    if (!is.numeric(value) || length(value) != 1L || is.na(value) || value <= 0)
        stop("'", arg, "' must be a single positive number", call. = FALSE)
    as.double(value)
}

# A start of 1-based unit indices: distinct, within 1 .. n, at least p + 1 of
# them (a subset of fewer units has a singular covariance).
check_start <- function(start, n, p, arg = "start") {
    if (!is.numeric(start) || length(start) == 0L || anyNA(start) || any(start != round(start)))
        stop("'", arg, "' must be a vector of whole unit numbers", call. = FALSE)
    if (any(start < 1 | start > n))
        stop("'", arg, "' must hold unit numbers between 1 and ", n, call. = FALSE)
    if (anyDuplicated(start))
        stop("'", arg, "' must not repeat a unit; repeated: ",
             paste(unique(start[duplicated(start)]), collapse = ", "), call. = FALSE)
    if (length(start) < p + 1L || length(start) > n)
        stop("'", arg, "' must hold between p + 1 = ", p + 1L, " and n = ", n,
             " units, not ", length(start), call. = FALSE)
    as.integer(start)
}

# The start of fs_search(): unit numbers (checked as above, and as many as
# 'm0' when it is given) or the name of a start method.
check_search_start <- function(start, n, p, m0, choices = start_methods, arg = "start") {
    if (is.numeric(start)) {
        start <- check_start(start, n, p, arg)
        if (!is.null(m0) && m0 != length(start))
            stop("'m0' (", m0, ") must equal the number of units in '", arg, "' (",
                 length(start), ")", call. = FALSE)
        return(start)
    }
    if (!is.character(start) || length(start) != 1L || is.na(start))
        stop("'", arg, "' must be unit numbers or one of ",
             paste0("\"", choices, "\"", collapse = ", "), call. = FALSE)
    check_choice(start, choices, arg)
}

# One of 'choices', by unique partial match, or an error naming the argument.
# The whole vector of choices, a function's default, means the first.
check_choice <- function(value, choices, arg) {
    if (!is.character(value) || length(value) < 1L || anyNA(value))
        stop("'", arg, "' must be one of ", paste0("\"", choices, "\"", collapse = ", "),
             call. = FALSE)
    if (identical(value, choices))
        return(choices[1L])
    if (length(value) != 1L)
        stop("'", arg, "' must be a single string, one of ",
             paste0("\"", choices, "\"", collapse = ", "), ", not ", length(value), " strings",
             call. = FALSE)
    hit <- pmatch(value, choices)
    if (is.na(hit))
        stop("'", arg, "' must be one of ", paste0("\"", choices, "\"", collapse = ", "),
             ", not \"", value, "\"", call. = FALSE)
    choices[hit]
}

# Names of statistics to monitor, from monitor_names; NULL is none.
check_monitor <- function(monitor, arg = "monitor") {
    if (is.null(monitor))
        return(character())
    if (!is.character(monitor) || anyNA(monitor))
        stop("'", arg, "' must be a character vector of statistic names", call. = FALSE)
    unknown <- setdiff(monitor, monitor_names)
    if (length(unknown))
        stop("'", arg, "' names unknown statistics: ", paste(unknown, collapse = ", "),
             "; choose from ", paste(monitor_names, collapse = ", "), call. = FALSE)
    monitor
}

# 'hint' says what to do instead on Windows.
check_cores <- function(cores, hint = "use cores = 1", arg = "cores") {
    cores <- check_count(cores, arg, min = 1L)
    if (cores > 1L && .Platform$OS.type == "windows")
        stop("'", arg, "' > 1 needs forking, which Windows lacks; ", hint, call. = FALSE)
    cores
}

# .C passes no vector longer than 2^31 - 1 values, and the native routines
# index their arrays with ints: every array handed to them must fit.
native_length_max <- .Machine$integer.max

# 'what' (a phrase: "'x' holds") is followed by the count of values.
check_native_length <- function(values, what) {
    if (values > native_length_max)
        stop(what, " ", format(values, big.mark = ","), " values, more than the 2^31 - 1 = ",
             format(native_length_max, big.mark = ","), " that native code can take",
             call. = FALSE)
    invisible(values)
}

# The monitored arrays of a search of n units, p variables, from m0 units;
# refused, with what they would take and what to monitor instead, when one
# of them is longer than native code can take.
check_monitor_size <- function(monitor, n, p, m0, arg = "monitor") {
    steps <- as.double(n) - m0 + 1
    per_step <- c(distances = n, membership = n, covariances = p * (p + 1) / 2, means = p)
    bytes <- c(distances = 8, membership = 4, covariances = 8, means = 8)
    over <- names(per_step)[names(per_step) %in% monitor & steps * per_step > native_length_max]
    if (!length(over))
        return(monitor)
    # The latest start from which every refused array would fit.
    fits_from <- n + 1 - min(floor(native_length_max / per_step[over]))
    shape <- c(distances = "n x T", membership = "n x T", covariances = "T x p(p + 1)/2",
               means = "T x p")
    sizes <- sprintf("\"%s\" (%s = %s values, %s)", over, shape[over],
                     format(steps * per_step[over], big.mark = ","),
                     vapply(steps * per_step[over] * bytes[over], format_bytes, ""))
    stop("'", arg, "' asks for ", paste(sizes, collapse = " and "), " at n = ", n, ", p = ", p,
         ", T = ", steps, " steps from m0 = ", m0,
         ": more than the 2^31 - 1 values native code can take; ",
         "leave them out, as monitor = setdiff(fs_monitor(), c(",
         paste0("\"", over, "\"", collapse = ", "), "))",
         if (fits_from <= n) paste0(", or start from m0 >= ", fits_from), call. = FALSE)
}

# A tolerance of the bisection envelope: positive and below 1% of the
# smallest tail probability min(levels, 1 - levels), so that every envelope
# lies at its level to within 1% of its tail.
check_tolerance <- function(tolerance, levels, arg = "tolerance") {
    tolerance <- check_positive(tolerance, arg)
    bound <- min(levels, 1 - levels) / 100
    if (!(tolerance < bound))
        stop("'", arg, "' must be below ", format(bound), " (1% of the smallest of 'levels' ",
             "and 1 - 'levels'), not ", format(tolerance), call. = FALSE)
    tolerance
}

# An envelope to draw with a search of n units on p variables from m0
# units: an fs_envelope for the same n, p and m0, whose rows are the
# search's subset sizes.
check_envelope <- function(envelope, n, p, m0, arg = "envelope") {
    call <- paste0("fs_envelope(", n, ", ", p, ", ", if (is.null(m0)) "m0" else m0, ")")
    if (!inherits(envelope, "fs_envelope"))
        stop("'", arg, "' must be an fs_envelope object for n, p and m0 of the search, as ",
             call, call. = FALSE)
    wanted <- c(n = n, p = p, m0 = if (is.null(m0)) NA else m0)
    wanted <- wanted[!is.na(wanted)]
    given <- vapply(names(wanted), function(a) {
        v <- attr(envelope, a, exact = TRUE)
        if (is.numeric(v) && length(v) == 1L) as.double(v) else NA_real_
    }, 0)
    wrong <- names(wanted)[is.na(given) | given != wanted]
    if (length(wrong))
        stop("'", arg, "' is for ", paste0(wrong, " = ", given[wrong], collapse = ", "),
             " but the search has ", paste0(wrong, " = ", wanted[wrong], collapse = ", "),
             "; draw it with ", call, call. = FALSE)
    envelope
}

# Units of data whose row names are 'names': whole unit numbers in 1 .. n,
# unit names, or a logical vector with one value per unit; as sorted
# distinct 1-based indices.
check_units <- function(value, names, arg) {
    n <- length(names)
    if (is.logical(value) && length(value) == n && !anyNA(value))
        return(which(value))
    if (is.character(value) && !anyNA(value)) {
        at <- match(value, names)
        if (anyNA(at))
            stop("'", arg, "' names units that are not in the data: ",
                 paste(utils::head(value[is.na(at)], 5L), collapse = ", "), call. = FALSE)
        return(sort(unique(at)))
    }
    if (is.numeric(value) && !anyNA(value) && all(value == round(value))) {
        out <- value[value < 1 | value > n]
        # Numbers that are row names: the units were meant by name.
        named <- as.character(value) %in% names
        if (length(out))
            stop("'", arg, "' must hold unit numbers between 1 and ", n, ", not ",
                 paste(utils::head(out, 5L), collapse = ", "),
                 if (all(named))
                     paste0("; these are row names, to be given as strings: ", arg, " = ",
                            quoted_names(as.character(value))),
                 call. = FALSE)
        return(sort(unique(as.integer(value))))
    }
    stop("'", arg, "' must be unit numbers, unit names or a logical vector with one value ",
         "per unit (", n, ")", call. = FALSE)
}

# The units to label in a plot: a single whole number (how many of the
# highlighted units), or the units themselves as check_units() takes them.
check_labels <- function(value, names, arg = "labels") {
    if (is.numeric(value) && length(value) == 1L)
        return(list(count = check_count(value, arg, min = 0L)))
    list(units = check_units(value, names, arg))
}

# A forward search from fs_search().
check_search <- function(fit, arg = "fit") {
    if (!inherits(fit, "fs_search"))
        stop("'", arg, "' must be a forward search from fs_search()", call. = FALSE)
    fit
}

# Plot kinds among 'kinds'; "all" is every one of them.
check_plot_kinds <- function(which, kinds, arg = "which") {
    if (!is.character(which) || !length(which) || anyNA(which) ||
        !all(which %in% c(kinds, "all")))
        stop("'", arg, "' must name plots among ", paste(kinds, collapse = ", "),
             ", or be \"all\"", call. = FALSE)
    if ("all" %in% which) kinds else unique(which)
}

# NULL or an increasing pair of finite numbers.
check_ylim <- function(ylim, arg = "ylim") {
    if (is.null(ylim))
        return(NULL)
    if (!is.numeric(ylim) || length(ylim) != 2L || !all(is.finite(ylim)) || ylim[1] == ylim[2])
        stop("'", arg, "' must be two different finite numbers", call. = FALSE)
    ylim
}

# NULL, a cluster from parallel::makeCluster(), or "future" (the plan set
# with future::plan(), one future per piece of the work).
check_cluster <- function(cluster, arg = "cluster") {
    if (is.null(cluster) || inherits(cluster, "cluster"))
        return(cluster)
    if (identical(cluster, "future")) {
        if (!requireNamespace("future", quietly = TRUE))
            stop("'", arg, "' = \"future\" needs the package 'future'; install it or ",
                 "pass a cluster from parallel::makeCluster()", call. = FALSE)
        return(cluster)
    }
    stop("'", arg, "' must be a cluster from parallel::makeCluster() or \"future\"",
         call. = FALSE)
}

check_alpha <- function(alpha, arg = "alpha") {
    if (!is.numeric(alpha) || length(alpha) != 1L || is.na(alpha) || alpha <= 0 ||
        alpha >= 0.5)
        stop("'", arg, "' must be a single number between 0 and 0.5", call. = FALSE)
    alpha
}

# The envelopes of the outlier rule: "auto", "exact", "simulation", or an
# fs_envelope for the search's n, p and m0.
check_rule_envelope <- function(envelope, n, p, m0, arg = "envelope") {
    if (inherits(envelope, "fs_envelope"))
        return(check_envelope(envelope, n, p, m0, arg))
    if (!is.character(envelope) || length(envelope) != 1L || is.na(envelope))
        stop("'", arg, "' must be \"auto\", \"exact\", \"simulation\" or an fs_envelope ",
             "object", call. = FALSE)
    check_choice(envelope, c("auto", "exact", "simulation"), arg)
}

# Scaled distances grow with the scale of the data (by det(S)^(1/(2p))), so
# no envelope of standard normal searches holds for them.
check_rule_scale <- function(scaled) {
    if (scaled)
        stop("the outlier rule reads unscaled distances: scaled distances change with the ",
             "scale of the data, so no envelope holds for them; search with scaled = FALSE",
             call. = FALSE)
    invisible(scaled)
}

# What fs_random_starts() keeps of each search: "peak", "none", or subset
# sizes between m0 and n - 1 (distinct, sorted).
check_keep <- function(keep, m0, n, arg = "keep") {
    if (is.character(keep))
        return(check_choice(keep, c("peak", "none"), arg))
    if (!is.numeric(keep) || length(keep) == 0L || anyNA(keep) || any(keep != round(keep)))
        stop("'", arg, "' must be \"peak\", \"none\" or whole subset sizes", call. = FALSE)
    if (any(keep < m0 | keep > n - 1L))
        stop("'", arg, "' must hold subset sizes between m0 = ", m0, " and n - 1 = ", n - 1L,
             call. = FALSE)
    sort(unique(as.integer(keep)))
}
