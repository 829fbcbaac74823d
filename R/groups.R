# Groups from random starts: the subsets that the searches from random
# starts hold at their peaks, or at chosen steps, and the distinct groups
# among them.
#
# A search from a random start enters a cluster, grows through it and, once
# the cluster is used up, has to take units of another: its (m + 1)-th
# distance rises to a peak and then collapses as the fit moves over. The
# subset at the peak is the cluster. The native driver returns only the
# distance series; the subsets are recomputed, one search for each distinct
# subset. A search is determined by its subset at any step, so starts whose
# distances from that step on are the same bits share their subset there
# (distinct subsets give the same distances only where units repeat each
# other exactly, and such subsets are the same group): only one start of each
# such class is searched again.

# Share of units two subsets must have in common (of the units in either,
# |A n B| / |A u B|) to be taken as one group.
group_overlap <- 0.9

# The first subset size at which peaks are sought by default: the searches
# from random starts spend their first steps moving from their start toward
# a cluster, and their distances jump about until the subset holds a tenth
# of the units or, in more variables, a few times p of them.
default_peak_from <- function(n, p, m0) {
    min(max(m0, ceiling(n / 10), 3L * p), n - 2L)
}

# Each start's peak: the step m >= from (and below n - 1, so that there is a
# step after it) whose (m + 1)-th distance exceeds every later one by the
# largest factor, and that factor, its fall. A series that never falls (no
# distance above all later ones) has no peak: NA. Steps with a singular fit
# (NA) are neither peaks nor later steps.
peak_steps <- function(series, m, from) {
    stopifnot(is.matrix(series), length(m) == nrow(series))
    rows <- which(m >= from & m <= max(m) - 1L)
    peak <- rep(NA_integer_, ncol(series))
    fall <- rep(NA_real_, ncol(series))
    for (j in seq_len(ncol(series))) {
        d <- series[, j]
        later <- d
        later[is.na(later)] <- Inf
        later <- c(rev(cummin(rev(later[-1L]))), Inf)
        ratio <- (d / later)[rows]
        best <- which.max(ratio)
        if (length(best) && ratio[best] > 1) {
            peak[j] <- m[rows[best]]
            fall[j] <- ratio[best]
        }
    }
    list(m = peak, fall = fall)
}

# Classes of starts with the same subset at step at[j] (NA: none): the same
# step and the same distances, bit for bit, from that step on. Returns the
# class of each start (NA where at is NA) and, by class, its step and the
# first start in it.
subset_classes <- function(series, m, at) {
    stopifnot(length(at) == ncol(series))
    class <- rep(NA_integer_, length(at))
    first <- integer()
    buckets <- new.env(hash = TRUE)
    for (j in which(!is.na(at))) {
        tail <- series[seq.int(match(at[j], m), nrow(series)), j]
        # Bucketed by the step and the first distances in hexadecimal, exact;
        # within a bucket the whole tails are compared.
        key <- paste(at[j], paste(sprintf("%a", utils::head(tail, 8L)), collapse = " "))
        known <- buckets[[key]]
        hit <- 0L
        for (c in known) {
            r <- first[c]
            if (identical(series[seq.int(match(at[j], m), nrow(series)), r], tail)) {
                hit <- c
                break
            }
        }
        if (hit == 0L) {
            first <- c(first, j)
            hit <- length(first)
            buckets[[key]] <- c(known, hit)
        }
        class[j] <- hit
    }
    list(class = class, m = at[first], start = first)
}

# A function of the namespace, so that cluster workers find it by reference.
# For each item, list(start = row of 'starts', m = subset sizes), the sorted
# units of the search's subsets at those sizes. One search per item, keeping
# only the means, covariances and (m + 1)-th distances; the subsets come from
# them, as for the outlier rule, or from the membership of a second search
# where rounding could decide them.
group_subset_rows <- function(items, data, starts, scaled) {
    safe <- to_safe_scale(data)
    lapply(items, function(item) {
        start <- starts[item$start, ]
        search <- run_search(safe$x, start, monitor = c("means", "covariances", "nextDistance"),
                             scaled = scaled)
        search <- search_to_user_scale(search, safe)
        search$covariances <- unpack_covariances(search$covariances, ncol(data))
        search$data <- data
        search$start <- start
        search$membership <- NULL
        lapply(item$m, function(m) which(subset_at(search, m)))
    })
}

# The subsets that 'keep' asks for: list(keep, steps, peak, fall, subsets,
# groups) as stored in an fs_random_starts result, NULL for keep = "none".
#   keep     "peak" or the subset sizes kept;
#   peak, fall  (peak only) each start's peak step and its fall, NA if none;
#   subsets  list(units, m, start, of): the distinct subsets (sorted units),
#            their sizes, the start searched for each, and 'of', a k x s
#            matrix of the subset of start j at the i-th kept step (for
#            "peak" s = 1, its peak);
#   groups   the distinct groups, see merge_groups().
keep_subsets <- function(x, series, starts, m, keep, peak_from, scaled, cores, cluster) {
    if (identical(keep, "none"))
        return(NULL)
    k <- ncol(series)
    out <- list(keep = keep)
    if (identical(keep, "peak")) {
        peaks <- peak_steps(series, m, peak_from)
        out$peak <- peaks$m
        out$fall <- peaks$fall
        at <- matrix(peaks$m, k, 1L)
    } else {
        at <- matrix(rep(keep, each = k), k, length(keep))
    }
    classes <- lapply(seq_len(ncol(at)), function(i) subset_classes(series, m, at[, i]))
    if (all(vapply(classes, function(cl) length(cl$start) == 0L, NA))) {
        out$subsets <- list(units = list(), m = integer(), start = integer(),
                            of = matrix(NA_integer_, k, ncol(at)))
        out$groups <- structure(data.frame(group = character(), m = integer(), size = integer(),
                                           starts = integer()), units = list(), of = integer())
        return(out)
    }
    # One search per start searched again, for all its classes' steps.
    wanted <- do.call(rbind, lapply(classes, function(cl)
        data.frame(start = cl$start, m = cl$m)))
    by_start <- split(wanted$m, wanted$start)
    items <- Map(function(s, mm) list(start = as.integer(s), m = mm), names(by_start), by_start)
    names(items) <- NULL
    # a single search runs here
    alone <- length(items) <= 1L
    found <- map_pieces(items, group_subset_rows, data = x, starts = starts, scaled = scaled,
                        cores = if (alone) 1L else cores, cluster = if (!alone) cluster)
    # found[[i]][[l]]: the subset of start names(by_start)[i] at by_start[[i]][l].
    found <- unlist(found, recursive = FALSE)
    lookup <- function(start, m) {
        i <- match(as.character(start), names(by_start))
        found[[i]][[match(m, by_start[[i]])]]
    }
    # The distinct subsets, numbered step by step, class by class.
    offset <- cumsum(c(0L, vapply(classes, function(cl) length(cl$start), 0L)))
    units <- unlist(lapply(classes, function(cl) Map(lookup, cl$start, cl$m)), recursive = FALSE)
    of <- vapply(seq_along(classes), function(i) classes[[i]]$class + offset[i],
                 integer(k))
    dim(of) <- c(k, length(classes))
    out$subsets <- list(units = units,
                        m = unlist(lapply(classes, `[[`, "m")),
                        start = unlist(lapply(classes, `[[`, "start")), of = of)
    out$groups <- merge_groups(out$subsets, if (identical(keep, "peak")) out$fall)
    out
}

# The distinct groups among the subsets: subsets that share at least
# group_overlap of their units (|A n B| / |A u B|) are one group. Subsets are
# taken in decreasing order of the starts that reached them; each joins the
# first group whose founding subset it overlaps so, or founds a new one. For
# fixed steps only subsets of the same step are merged. A group's units are
# those of its founding subset, the subset of an actual search. Returns a
# data frame (group, m, size, starts, and fall for peaks) ordered by step
# for fixed steps and by starts, with the units in attribute "units" and the
# group of each subset in attribute "of".
merge_groups <- function(subsets, fall = NULL) {
    count <- tabulate(subsets$of, nbins = length(subsets$units))
    n_max <- max(vapply(subsets$units, function(u) if (length(u)) max(u) else 0L, 0L))
    mark <- logical(n_max)
    founders <- integer()
    of <- integer(length(subsets$units))
    for (s in order(-count, subsets$m, seq_along(count))) {
        u <- subsets$units[[s]]
        mark[u] <- TRUE
        hit <- 0L
        for (g in seq_along(founders)) {
            f <- founders[g]
            if (is.null(fall) && subsets$m[f] != subsets$m[s])
                next
            v <- subsets$units[[f]]
            common <- sum(mark[v])
            if (common >= group_overlap * (length(u) + length(v) - common)) {
                hit <- g
                break
            }
        }
        mark[u] <- FALSE
        if (hit == 0L) {
            founders <- c(founders, s)
            hit <- length(founders)
        }
        of[s] <- hit
    }
    reached <- vapply(seq_along(founders), function(g) sum(count[of == g]), 0)
    table <- data.frame(m = subsets$m[founders],
                        size = lengths(subsets$units[founders]),
                        starts = as.integer(reached))
    if (!is.null(fall)) {
        # The fall of a founding subset: that of the first start reaching it.
        table$fall <- fall[match(founders, subsets$of[, 1L])]
        ranked <- order(-table$starts, table$m)
    } else {
        ranked <- order(table$m, -table$starts)
    }
    table <- table[ranked, , drop = FALSE]
    table <- cbind(group = paste0("G", seq_along(ranked)), table)
    rownames(table) <- NULL
    structure(table, units = subsets$units[founders[ranked]], of = match(of, ranked))
}

# The groups of a result as unit numbers, named as in the table of summary().
fs_groups <- function(x, m = NULL) {
    if (!inherits(x, "fs_random_starts"))
        stop("'x' must be a result of fs_random_starts()", call. = FALSE)
    if (is.null(x$groups))
        stop("'x' kept no subsets (keep = \"none\"); run fs_random_starts() with keep = ",
             "\"peak\" or keep = subset sizes", call. = FALSE)
    table <- x$groups
    units <- attr(table, "units")
    names(units) <- table$group
    if (!is.null(m)) {
        if (!is.numeric(m) || anyNA(m) || !all(m %in% table$m))
            stop("'m' must be among the groups' subset sizes: ",
                 paste(sort(unique(table$m)), collapse = ", "), call. = FALSE)
        units <- units[table$m %in% m]
    }
    units
}

# The table of groups as printed: the largest 'top' ones, then a count of
# the others.
print_groups <- function(table, keep, top = 10L) {
    what <- if (identical(keep, "peak")) "at the starts' peaks" else "at the kept steps"
    cat(nrow(table), " ", if (nrow(table) == 1L) "group" else "groups", " ", what,
        " (subsets sharing ", 100 * group_overlap, "% of their units merged):\n", sep = "")
    shown <- utils::head(table, top)
    if (!is.null(shown$fall))
        shown$fall <- format(shown$fall, digits = 3)
    print(shown, row.names = FALSE)
    if (nrow(table) > top)
        cat("... and", nrow(table) - top, "more, reached by", sum(table$starts[-seq_len(top)]),
            "starts\n")
}

summary.fs_random_starts <- function(object, ...) {
    none <- if (!is.null(object$peak)) sum(is.na(object$peak))
    structure(list(k = ncol(object$nextDistance), m0 = object$m0, n = object$n, p = object$p,
                   keep = object$keep, peak_from = object$peak_from, groups = object$groups,
                   no_peak = none),
              class = "summary.fs_random_starts")
}

print.summary.fs_random_starts <- function(x, ...) {
    cat("Forward searches from", x$k, "random starts of", x$m0, "units:", x$n, "units,", x$p,
        "variables\n")
    if (is.null(x$groups)) {
        cat("No subsets kept (keep = \"none\")\n")
        return(invisible(x))
    }
    if (identical(x$keep, "peak"))
        cat("Peaks sought from m =", x$peak_from, "on; fall: the peak's distance over the",
            "smallest later one\n")
    print_groups(x$groups, x$keep, top = nrow(x$groups))
    if (length(x$no_peak) && x$no_peak > 0L)
        cat(x$no_peak, "starts have no peak: their distances never fall\n")
    invisible(x)
}
