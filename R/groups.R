# Groups from random starts: the subsets that the searches from random
# starts hold at their peaks, or at chosen steps, and the distinct groups
# among them.
#
# A search from a random start enters a cluster, grows through it and, once
# the cluster is used up, has to take units of another: its (m + 1)-th
# distance rises to a peak and then collapses as the fit moves over. The
# subset at the peak is the cluster. Each search keeps its own subsets as it
# runs (random_start_rows()); here they are numbered and merged.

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

# The steps whose subsets 'keep' asks for, of each series (a column of
# 'series', rows m): a k x s matrix, for "peak" the peak of each (s = 1, NA
# without one), else the sizes 'keep' (s of them) for every series.
kept_steps <- function(series, m, keep, peak_from) {
    k <- ncol(series)
    if (identical(keep, "peak"))
        return(matrix(peak_steps(series, m, peak_from)$m, k, 1L))
    matrix(rep(keep, each = k), k, length(keep))
}

# The subsets that 'keep' asks for: list(keep, steps, peak, fall, subsets,
# groups) as stored in an fs_random_starts result, NULL for keep = "none".
# 'found' holds by start the sorted units of its subsets at its kept steps
# (kept_steps()), NULL where it has none.
#   keep     "peak" or the subset sizes kept;
#   peak, fall  (peak only) each start's peak step and its fall, NA if none;
#   subsets  list(units, m, start, of): the distinct subsets (sorted units),
#            their sizes, the first start that reached each, and 'of', a
#            k x s matrix of the subset of start j at the i-th kept step
#            (for "peak" s = 1, its peak);
#   groups   the distinct groups, see merge_groups().
keep_subsets <- function(series, found, m, keep, peak_from) {
    if (identical(keep, "none"))
        return(NULL)
    k <- ncol(series)
    out <- list(keep = keep)
    if (identical(keep, "peak")) {
        peaks <- peak_steps(series, m, peak_from)
        out$peak <- peaks$m
        out$fall <- peaks$fall
    }
    at <- kept_steps(series, m, keep, peak_from)
    # The distinct subsets, numbered step by step, in the order of the first
    # start that reached each.
    of <- matrix(NA_integer_, k, ncol(at))
    units <- list()
    size <- integer()
    first <- integer()
    for (i in seq_len(ncol(at))) {
        seen <- new.env(hash = TRUE)
        for (j in which(!is.na(at[, i]))) {
            u <- found[[j]][[i]]
            key <- paste(u, collapse = " ")
            s <- seen[[key]]
            if (is.null(s)) {
                s <- length(units) + 1L
                seen[[key]] <- s
                units[[s]] <- u
                size[s] <- at[j, i]
                first[s] <- j
            }
            of[j, i] <- s
        }
    }
    out$subsets <- list(units = units, m = as.integer(size), start = first, of = of)
    fall <- if (identical(keep, "peak")) out$fall
    out$groups <- if (length(units)) merge_groups(out$subsets, fall)
                  else structure(data.frame(group = character(), m = integer(),
                                            size = integer(), starts = integer()),
                                 units = list(), of = integer())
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
