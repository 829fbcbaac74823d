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
       m0 = m0, scaled = as.integer(scaled), nextDistances = double(as.double(n - m0) * k),
       NAOK = TRUE, PACKAGE = "forwardsearch")$nextDistances
}

# Starts per chunk: 'chunk' when given (NULL for the default, four chunks a
# worker), but never more than fit the native vector of a chunk's series,
# 'length' x chunk values.
chunk_size <- function(chunk, k, workers, length) {
    if (is.null(chunk))
        chunk <- max(1L, ceiling(k / (4L * workers)))
    min(chunk, max(1, floor(native_length_max / length)))
}

# A function of the namespace, so that cluster workers find it by reference.
# The searches from the rows 'rows' of 'starts' on the data on their safe
# scale (to_safe_scale(), whose 'exponents' bring scaled distances back):
# list(series, the series one after the other on the user's scale; subsets,
# by row the sorted units of its subsets at the steps 'keep' asks for, or
# NULL for keep = "none"). Each search runs once: where subsets are kept it
# monitors the means and covariances too, and the subsets are read off it.
# The exact engine with nothing kept runs the native driver over the rows
# at once. With 'check', or where a search meets a singular fit (a
# non-finite distance), the search is run again with the statistics that
# tell singular fits apart, and their steps get NA. The distances are the
# same bits either way.
random_start_rows <- function(rows, data, starts, scaled, check = FALSE, engine = "exact",
                              keep = "none", peak_from = NULL, exponents = NULL) {
    to_user <- function(d) if (scaled) scaled_distance_to_user_scale(d, exponents) else d
    if (engine == "exact" && identical(keep, "none") && !check) {
        series <- random_start_chunk(data, starts[rows, , drop = FALSE], scaled)
        if (all(is.finite(series)))
            return(list(series = to_user(series), subsets = NULL))
    }
    runs <- lapply(rows, function(r)
        random_start_search(data, starts[r, ], scaled, check, engine, keep, peak_from, to_user))
    list(series = unlist(lapply(runs, `[[`, "series")),
         subsets = if (!identical(keep, "none")) lapply(runs, `[[`, "subsets"))
}

# One search of random_start_rows() from 'start': its series on the user's
# scale (to_user()), NA at the steps whose fit is singular, and its subsets
# at the steps 'keep' asks for (kept_steps()), NULL where there is none.
random_start_search <- function(x, start, scaled, check, engine, keep, peak_from, to_user) {
    kept <- !identical(keep, "none")
    monitor <- union(c("nextDistance", if (kept) c("means", "covariances")),
                     if (check) singular_monitor)
    fit <- run_search(x, start, monitor = monitor, scaled = scaled, engine = engine)
    if (!check && !all(is.finite(fit$nextDistance)))
        return(random_start_search(x, start, scaled, TRUE, engine, keep, peak_from, to_user))
    series <- fit$nextDistance
    if (check) {
        singular <- singular_steps(fit, colnames(x))
        if (!is.null(singular))
            series[match(singular$m, fit$m[-length(fit$m)], nomatch = 0L)] <- NA_real_
    }
    series <- to_user(series)
    if (!kept)
        return(list(series = series))
    steps <- kept_steps(matrix(series), fit$m[-length(fit$m)], keep, peak_from)
    list(series = series, subsets = lapply(steps, function(m)
        if (!is.na(m)) which(subset_of_search(fit, x, start, m, scaled, engine))))
}

# The subset of size m of the search 'fit' of x from 'start' (monitoring
# means, covariances and nextDistance), as a logical vector: the start, or
# the m units nearest the fit of the step before where rounding cannot
# decide them (recomputed_subset()), else the membership of the search again.
subset_of_search <- function(fit, x, start, m, scaled, engine) {
    m0 <- length(start)
    if (m == m0)
        return(seq_len(nrow(x)) %in% start)
    search <- list(means = fit$means, covariances = unpack_covariances(fit$covariances, ncol(x)),
                   nextDistance = fit$nextDistance, data = x, n = nrow(x), p = ncol(x), m0 = m0,
                   scaled = scaled)
    inside <- recomputed_subset(search, m)
    if (!is.null(inside))
        return(inside)
    run <- run_search(x, start, monitor = "membership", scaled = scaled, engine = engine)
    unname(run$membership[, m - m0 + 1L] == 1L)
}

fs_random_starts <- function(x, k = 100, m0 = ncol(x) + 1L, scaled = FALSE, seed = NULL,
                             cores = 1L, cluster = NULL, chunk = NULL, keep = "peak",
                             peak_from = NULL, engine = c("auto", "exact", "update")) {
    call <- match.call()
    x <- check_search_data(x, extra_rows = 2L)
    n <- nrow(x)
    p <- ncol(x)
    k <- check_count(k, "k", min = 1L)
    m0 <- check_count(m0, "m0", min = p + 1L, max = n - 1L)
    scaled <- check_flag(scaled, "scaled")
    engine <- resolve_engine(check_choice(engine, engine_names, "engine"), n)
    seed <- check_seed(seed)
    cluster <- check_cluster(cluster)
    cores <- if (is.null(cluster)) usable_cores(check_cores(cores, hint = "pass a 'cluster'"))
             else check_count(cores, "cores", min = 1L)
    workers <- cluster_workers(cluster, cores)
    check_native_length(as.double(n) * p, "'x' holds n x p =")
    chunk <- chunk_size(if (!is.null(chunk)) check_count(chunk, "chunk", min = 1L), k, workers,
                        n - m0)
    keep <- check_keep(keep, m0, n)
    peak_from <- if (is.null(peak_from)) default_peak_from(n, p, m0)
                 else check_count(peak_from, "peak_from", min = m0, max = n - 2L)
    starts <- with_seed(seed, draw_starts(n, m0, k))
    safe <- to_safe_scale(x)
    announce_long_search(k * search_seconds(n, p, m0, engine) / min(workers, ceiling(k / chunk)),
                         paste("The", k, "searches of", n, "units on", p, "variables"))
    check <- ties_allow_constant_subsets(x, m0)

    # Each piece's series go straight into their columns: beyond the result
    # the memory held is that of the pieces in flight and of the kept subsets.
    series <- matrix(NA_real_, n - m0, k, dimnames = list(seq.int(m0, n - 1L), NULL))
    found <- vector("list", k)
    map_pieces(seq_len(k), random_start_rows, data = safe$x, starts = starts, scaled = scaled,
               check = check, engine = engine, keep = keep, peak_from = peak_from,
               exponents = safe$exponents, piece_size = chunk, cores = cores, cluster = cluster,
               each = function(rows, value) {
                   series[, rows] <<- value$series
                   if (!is.null(value$subsets))
                       found[rows] <<- value$subsets
               },
               progress = as.double(n)^2 * k > 1e9)
    kept <- keep_subsets(series, found, seq.int(m0, n - 1L), keep, peak_from)
    res <- list(call = call, nextDistance = series, starts = starts, n = n, p = p, m0 = m0,
                m = seq.int(m0, n - 1L), scaled = scaled, keep = keep, data = x, engine = engine)
    if (identical(keep, "peak"))
        res$peak_from <- peak_from
    res[names(kept)[names(kept) != "keep"]] <- kept[names(kept) != "keep"]
    structure(res, class = "fs_random_starts")
}

print.fs_random_starts <- function(x, ...) {
    cat("Forward searches from", ncol(x$nextDistance), "random starts of", x$m0,
        "units:", x$n, "units,", x$p, "variables\n")
    cat(strwrap(describe_paths(x$nextDistance, x$m)), sep = "\n")
    singular <- colSums(is.na(x$nextDistance)) > 0L
    if (any(singular))
        cat(strwrap(paste0(sum(singular), " of ", length(singular), " searches have singular ",
                           "subset fits at some steps (", sum(is.na(x$nextDistance)),
                           " steps in all): no distance there (NA)")), sep = "\n")
    if (!is.null(x$groups) && nrow(x$groups)) {
        print_groups(x$groups, x$keep)
        cat("fs_groups() gives their units, as starts for fs_search()\n")
    }
    if (!is.null(x$engine))
        cat(strwrap(paste0("Engine: ", engine_promise(x$engine))), sep = "\n")
    invisible(x)
}

# Where the searches meet: from the first step at which every search has
# the same distance, bit for bit, to the end they hold the same subset.
# Before it they followed different paths, through different clusters.
describe_paths <- function(series, m) {
    spread <- apply(series, 1L, function(d) {
        d <- d[!is.na(d)]
        length(d) > 0L && any(d != d[1L])
    })
    k <- ncol(series)
    if (!spread[length(spread)]) {
        from <- m[if (any(spread)) max(which(spread)) + 1L else 1L]
        return(paste0("All ", k, " searches hold the same subset from m = ", from,
                      " on (their distances agree from there to m = n - 1)"))
    }
    final <- series[nrow(series), ]
    paste0("The searches end on ", length(unique(final[!is.na(final)])),
           " different paths (distances at m = n - 1 differ)")
}

# By default the y axis stops at 1.5 times the 99.5% quantile of the
# distances, where the first steps of some searches would squash the rest;
# the plot says so, and 'ylim' overrides it.
plot.fs_random_starts <- function(x, envelope = NULL, levels = c(0.01, 0.5, 0.99, 0.999),
                                  main = "Forward plots from random starts", ylim = NULL, ...) {
    envelope <- if (is.null(envelope)) fs_envelope(x$n, x$p, x$m0, levels)
                else check_envelope(envelope, x$n, x$p, x$m0)
    ylim <- check_ylim(ylim)
    env <- unclass(envelope)[as.character(x$m), , drop = FALSE]
    clipped <- FALSE
    if (is.null(ylim)) {
        ylim <- range(c(x$nextDistance[is.finite(x$nextDistance)], env[is.finite(env)]))
        cap <- stats::quantile(x$nextDistance, 0.995, na.rm = TRUE) * 1.5
        clipped <- ylim[2] > cap
        ylim[2] <- min(ylim[2], cap)
    }
    graphics::matplot(x$m, x$nextDistance, type = "l", lty = 1,
                      col = grDevices::adjustcolor("grey30", 0.3), ylim = ylim,
                      xlab = "Subset size m", ylab = "(m + 1)-th smallest distance",
                      main = main, ...)
    draw_isolated(x$m, x$nextDistance, grDevices::adjustcolor("grey30", 0.3))
    if (!x$scaled)
        draw_envelope(x$m, env, attr(envelope, "levels"))
    if (clipped)
        graphics::mtext(paste("y axis cut at 1.5 times the 99.5% quantile of the distances;",
                              "'ylim' shows more"),
                        cex = 0.8)
    if (anyNA(x$nextDistance))
        graphics::mtext(paste0("gaps: no distance where a subset's fit is singular (",
                               sum(is.na(x$nextDistance)), " steps)"), side = 1, line = 4,
                        cex = 0.8)
    invisible(x)
}

# The series in long form: one row per start and subset size.
as.data.frame.fs_random_starts <- function(x, row.names = NULL, optional = FALSE, ...) {
    k <- ncol(x$nextDistance)
    data.frame(start = rep(seq_len(k), each = length(x$m)), m = rep(x$m, k),
               nextDistance = as.vector(x$nextDistance), row.names = row.names)
}
