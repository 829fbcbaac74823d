# Forward searches from many random starts, for the random-start forward
# plot that reveals clusters.

# k distinct random starts of m0 units, as rows of a k x m0 matrix of 1-based
# indices; a start drawn twice (as a set) is drawn again.
draw_starts <- function(n, m0, k) {
    possible <- choose(n, m0)
    if (k > possible)
        stop("'k' must be at most choose(n, m0) = ", possible, " distinct starts", call. = FALSE)
    starts <- matrix(0L, k, m0)
    seen <- new.env(hash = TRUE)
    j <- 0L
    while (j < k) {
        s <- sample.int(n, m0)
        key <- paste(sort(s), collapse = " ")
        if (is.null(seen[[key]])) {
            seen[[key]] <- TRUE
            j <- j + 1L
            starts[j, ] <- s
        }
    }
    starts
}

# The native driver on some rows of 'starts' (1-based): the (n - m0) x k
# series, one column per start, as a plain vector.
random_start_chunk <- function(x, starts, scaled) {
    n <- nrow(x)
    m0 <- ncol(starts)
    k <- nrow(starts)
    .C("FStrelkRandomStart", x = x, n = n, p = ncol(x), starts = starts - 1L, k = k,
       m0 = m0, scaled = as.integer(scaled), nextDistances = double((n - m0) * k),
       NAOK = TRUE, PACKAGE = "forwardsearch")$nextDistances
}

# A function of the namespace, so that cluster workers find it by reference.
random_start_rows <- function(rows, data, starts, scaled) {
    random_start_chunk(data, starts[rows, , drop = FALSE], scaled)
}

fs_random_starts <- function(x, k = 100, m0 = ncol(x) + 1L, scaled = FALSE, seed = NULL,
                             cores = 1L, cluster = NULL, chunk = NULL) {
    call <- match.call()
    x <- check_data(x)
    n <- nrow(x)
    p <- ncol(x)
    if (n < p + 2L)
        stop("'x' must have at least p + 2 rows (n = ", n, ", p = ", p, ")", call. = FALSE)
    check_not_constant(x)
    k <- check_count(k, "k", min = 1L)
    m0 <- check_count(m0, "m0", min = p + 1L, max = n - 1L)
    scaled <- check_flag(scaled, "scaled")
    cores <- check_count(cores, "cores", min = 1L)
    if (cores > 1L && .Platform$OS.type == "windows" && is.null(cluster))
        stop("'cores' > 1 needs forking, which Windows lacks; pass a 'cluster'", call. = FALSE)
    if (!is.null(cluster) && !inherits(cluster, "cluster"))
        stop("'cluster' must be a cluster from parallel::makeCluster()", call. = FALSE)
    starts <- with_seed(seed, draw_starts(n, m0, k))
    workers <- if (!is.null(cluster)) length(cluster) else cores
    if (is.null(chunk))
        chunk <- max(1L, ceiling(k / (4L * workers)))
    chunk <- check_count(chunk, "chunk", min = 1L)
    pieces <- split(seq_len(k), ceiling(seq_len(k) / chunk))
    run <- function(rows) random_start_chunk(x, starts[rows, , drop = FALSE], scaled)

    # Each piece's series go straight into their columns: beyond the result
    # the memory held is that of the pieces in flight.
    series <- matrix(NA_real_, n - m0, k, dimnames = list(seq.int(m0, n - 1L), NULL))
    if (!is.null(cluster) || cores > 1L) {
        if (!is.null(cluster)) {
            parallel::clusterCall(cluster, loadNamespace, "forwardsearch")
            results <- parallel::parLapply(cluster, pieces, random_start_rows, data = x,
                                           starts = starts, scaled = scaled)
        } else {
            results <- parallel::mclapply(pieces, run, mc.cores = cores, mc.preschedule = FALSE)
            failed <- vapply(results, inherits, NA, what = "try-error")
            if (any(failed))
                stop("a worker failed: ", as.character(results[[which(failed)[1L]]]), call. = FALSE)
        }
        for (i in seq_along(pieces))
            series[, pieces[[i]]] <- results[[i]]
    } else {
        bar <- if (interactive() && length(pieces) > 1L && as.double(n)^2 * k > 1e9)
            utils::txtProgressBar(max = length(pieces), style = 3)
        for (i in seq_along(pieces)) {
            series[, pieces[[i]]] <- run(pieces[[i]])
            if (!is.null(bar)) utils::setTxtProgressBar(bar, i)
        }
        if (!is.null(bar)) close(bar)
    }
    structure(list(call = call, nextDistance = series, starts = starts, n = n, p = p, m0 = m0,
                   m = seq.int(m0, n - 1L), scaled = scaled),
              class = "fs_random_starts")
}

print.fs_random_starts <- function(x, ...) {
    cat("Forward searches from", ncol(x$nextDistance), "random starts of", x$m0,
        "units:", x$n, "units,", x$p, "variables\n")
    final <- x$nextDistance[nrow(x$nextDistance), ]
    cat("Distance at m = n - 1: median", format(stats::median(final), digits = 4),
        "range", paste(format(range(final), digits = 4), collapse = " - "), "\n")
    invisible(x)
}

plot.fs_random_starts <- function(x, envelope = NULL, levels = c(0.01, 0.5, 0.99, 0.999),
                                  main = "Forward plots from random starts", ...) {
    if (is.null(envelope))
        envelope <- fs_envelope(x$n, x$p, x$m0, levels)
    env <- unclass(envelope)[as.character(x$m), , drop = FALSE]
    ylim <- range(c(x$nextDistance[is.finite(x$nextDistance)], env[is.finite(env)]))
    ylim[2] <- min(ylim[2], stats::quantile(x$nextDistance, 0.995, na.rm = TRUE) * 1.5)
    graphics::matplot(x$m, x$nextDistance, type = "l", lty = 1,
                      col = grDevices::adjustcolor("grey30", 0.3), ylim = ylim,
                      xlab = "Subset size m", ylab = "(m + 1)-th smallest distance",
                      main = main, ...)
    if (!x$scaled)
        draw_envelope(x$m, env)
    invisible(x)
}
