# Names of the statistics that a search can monitor, in the order of the
# native flag record.
monitor_names <- c("distances", "means", "covariances", "determinants", "membership",
                   "maxInside", "mthDistance", "minOutside", "nextDistance")

# One forward search through native code, from the 1-based unit indices in
# 'start'; the internal runner behind fs_search(), the simulated envelopes
# and the outlier rule. It checks nothing: x is a finite double matrix with
# more rows than columns, start holds between p + 1 and n distinct units,
# monitor names statistics of monitor_names.
#
# Returns the monitored statistics shaped for R (step t = m - m0 in row or
# column t + 1; T = n - m0 + 1 steps), NULL for those not monitored, and
#   sorted  the units in order of increasing distance at the last step;
#   dist    the last step's distances, ascending;
#   center  the mean of all n units.
# Outputs that are not monitored are passed as length-one placeholders,
# which the search never touches. engine = "update" runs the updating
# engine instead (run_update_search()).
run_search <- function(x, start, monitor = monitor_names, scaled = FALSE, engine = "exact") {
    if (engine == "update")
        return(run_update_search(x, start, monitor = monitor, scaled = scaled))
    stopifnot(is.matrix(x), is.double(x), is.integer(start))
    n <- nrow(x)
    p <- ncol(x)
    flags <- monitor_names %in% monitor
    m0 <- length(start)
    steps <- n - m0 + 1L
    # Array lengths in doubles: n T passes the integer range from n = 46341.
    cells <- as.double(n) * steps
    size <- function(flag, len) if (flags[match(flag, monitor_names)]) len else 1L

    out <- .C("FStrelk",
              x = x, n = n, p = p,
              subset = c(start - 1L, integer(n - m0)),
              m0 = m0, monitor = as.integer(flags), scaled = as.integer(scaled),
              distances = double(size("distances", cells)),
              means = double(size("means", as.double(steps) * p)),
              covariances = double(size("covariances", as.double(steps) * p * (p + 1) / 2)),
              determinants = double(size("determinants", steps)),
              membership = integer(size("membership", cells)),
              maxInside = double(size("maxInside", steps)),
              mthDistance = double(size("mthDistance", steps)),
              minOutside = double(size("minOutside", steps)),
              nextDistance = double(size("nextDistance", steps)),
              subsetData = double(as.double(n) * p), centered = double(as.double(n) * p),
              center = double(p),
              dist = double(n), scratch = double(n), qrWork = double(n), order = integer(n),
              NAOK = TRUE, PACKAGE = "forwardsearch")

    # The arrays exchange roles every step: after an even number of steps
    # past the first, 'order' holds the final sorted indices.
    even <- (n - m0) %% 2L == 0L
    c(shaped_monitors(out, flags, x, m0, scaled),
      list(sorted = 1L + if (even) out$order else out$subset, dist = out$dist,
           center = out$center))
}

# The monitored statistics of a search's output 'out' (a list by
# monitor_names; 'flags' says which were monitored) shaped for R, with the
# search's m, m0, n, p and scaled.
shaped_monitors <- function(out, flags, x, m0, scaled) {
    n <- nrow(x)
    p <- ncol(x)
    steps <- n - m0 + 1L
    m <- seq.int(m0, n)
    units <- rownames(x)
    pick <- function(name, shape) if (flags[match(name, monitor_names)]) shape(out[[name]])
    boundary <- function(v) v[seq_len(steps - 1L)]
    list(m = m, m0 = m0, n = n, p = p, scaled = scaled,
         distances = pick("distances", function(v) matrix(v, n, steps, dimnames = list(units, m))),
         means = pick("means", function(v) matrix(v, steps, p, dimnames = list(m, colnames(x)))),
         covariances = pick("covariances",
                            function(v) matrix(v, steps, as.double(p) * (p + 1) / 2)),
         determinants = pick("determinants", identity),
         membership = pick("membership",
                           function(v) matrix(v, n, steps, dimnames = list(units, m))),
         maxInside = pick("maxInside", identity),
         mthDistance = pick("mthDistance", identity),
         minOutside = pick("minOutside", boundary),
         nextDistance = pick("nextDistance", boundary))
}
