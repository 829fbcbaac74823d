# Names of the statistics that a search can monitor, in the order of the
# native flag record.
monitor_names <- c("distances", "means", "covariances", "determinants", "membership",
                   "maxInside", "mthDistance", "minOutside", "nextDistance")

check_monitor <- function(monitor) {
    if (is.null(monitor))
        monitor <- character()
    if (!is.character(monitor) || anyNA(monitor))
        stop("'monitor' must be a character vector of statistic names", call. = FALSE)
    unknown <- setdiff(monitor, monitor_names)
    if (length(unknown))
        stop("'monitor' names unknown statistics: ", paste(unknown, collapse = ", "),
             "; choose from ", paste(monitor_names, collapse = ", "), call. = FALSE)
    monitor_names %in% monitor
}

# One forward search through native code, from the 1-based unit indices in
# 'start'. Returns the monitored statistics shaped for R (step t = m - m0 in
# row or column t + 1; T = n - m0 + 1 steps), NULL for those not monitored,
# and the native index arrays on return, as 1-based indices:
#   sorted  the units in order of increasing distance at the last step;
#   subset  the subset of the last step;
#   dist    the last step's distances, ascending.
# Outputs that are not monitored are passed as length-one placeholders,
# which the search never touches.
fs_engine <- function(x, start, monitor = monitor_names, scaled = FALSE) {
    x <- check_data(x)
    n <- nrow(x)
    p <- ncol(x)
    if (n < p + 1L)
        stop("'x' must have more rows than columns (n = ", n, ", p = ", p, ")", call. = FALSE)
    start <- check_start(start, n, p)
    flags <- check_monitor(monitor)
    scaled <- check_flag(scaled, "scaled")
    m0 <- length(start)
    steps <- n - m0 + 1L
    size <- function(flag, len) if (flags[match(flag, monitor_names)]) len else 1L

    out <- .C("FStrelk",
              x = x, n = n, p = p,
              subset = c(start - 1L, integer(n - m0)),
              m0 = m0, monitor = as.integer(flags), scaled = as.integer(scaled),
              distances = double(size("distances", n * steps)),
              means = double(size("means", steps * p)),
              covariances = double(size("covariances", steps * p * (p + 1) / 2)),
              determinants = double(size("determinants", steps)),
              membership = integer(size("membership", n * steps)),
              maxInside = double(size("maxInside", steps)),
              mthDistance = double(size("mthDistance", steps)),
              minOutside = double(size("minOutside", steps)),
              nextDistance = double(size("nextDistance", steps)),
              subsetData = double(n * p), centered = double(n * p), center = double(p),
              dist = double(n), scratch = double(n), qrWork = double(n), order = integer(n),
              NAOK = TRUE, PACKAGE = "forwardsearch")

    m <- seq.int(m0, n)
    units <- rownames(x)
    pick <- function(name, shape) if (flags[match(name, monitor_names)]) shape(out[[name]])
    boundary <- function(v) v[seq_len(steps - 1L)]
    # The arrays exchange roles every step: after an even number of steps
    # past the first, 'order' holds the final sorted indices.
    even <- (n - m0) %% 2L == 0L
    list(m = m, m0 = m0, n = n, p = p, scaled = scaled,
         distances = pick("distances", function(v) matrix(v, n, steps, dimnames = list(units, m))),
         means = pick("means", function(v) matrix(v, steps, p, dimnames = list(m, colnames(x)))),
         covariances = pick("covariances", function(v) matrix(v, steps, p * (p + 1) / 2)),
         determinants = pick("determinants", identity),
         membership = pick("membership", function(v) matrix(v, n, steps, dimnames = list(units, m))),
         maxInside = pick("maxInside", identity),
         mthDistance = pick("mthDistance", identity),
         minOutside = pick("minOutside", boundary),
         nextDistance = pick("nextDistance", boundary),
         sorted = 1L + if (even) out$order else out$subset,
         subset = 1L + if (even) out$subset else out$order,
         dist = out$dist, center = out$center)
}
