# Argument checks shared by the exported functions. Each returns its argument
# in the form handed to native code, or stops with a message naming it.

check_data <- function(x, arg = "x") {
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
    if (anyNA(x) || any(is.infinite(x)))
        stop("'", arg, "' must not contain NA, NaN or infinite values", call. = FALSE)
    storage.mode(x) <- "double"
    x
}

check_count <- function(value, arg, min = 1L, max = .Machine$integer.max) {
    if (!is.numeric(value) || length(value) != 1L || is.na(value) || value != round(value))
        stop("'", arg, "' must be a single whole number", call. = FALSE)
    if (value < min || value > max)
        stop("'", arg, "' must be between ", min, " and ", max, ", not ", value, call. = FALSE)
    as.integer(value)
}

check_flag <- function(value, arg) {
    if (!is.logical(value) || length(value) != 1L || is.na(value))
        stop("'", arg, "' must be TRUE or FALSE", call. = FALSE)
    value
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

# A constant column makes every subset's covariance singular, and every
# distance NaN: refused where a search is asked for.
check_not_constant <- function(x, arg = "x") {
    constant <- apply(x, 2L, function(col) all(col == col[1L]))
    if (any(constant))
        stop("'", arg, "' has constant columns, whose covariance is singular: ",
             paste(if (is.null(colnames(x))) which(constant) else colnames(x)[constant],
                   collapse = ", "), call. = FALSE)
}

# One of 'choices', by unique partial match, or an error naming the argument.
check_choice <- function(value, choices, arg) {
    if (!is.character(value) || length(value) < 1L || anyNA(value))
        stop("'", arg, "' must be one of ", paste0("\"", choices, "\"", collapse = ", "),
             call. = FALSE)
    if (identical(value, choices))
        return(choices[1L])
    hit <- pmatch(value[1L], choices)
    if (length(value) != 1L || is.na(hit))
        stop("'", arg, "' must be one of ", paste0("\"", choices, "\"", collapse = ", "),
             ", not \"", value[1L], "\"", call. = FALSE)
    choices[hit]
}
