# Linked, brushable forward plots: one self-contained HTML page (data as
# JSON, the script and style of inst/brush/ inlined) that opens offline.
#
# Numbers are rounded to what the plots need: distances, envelopes and the
# minimum outside to 4 significant digits, the data to 6. Membership is
# stored as the steps at which each unit enters or leaves the subset.

brush_distance_digits <- 4L
brush_data_digits <- 6L

fs_brush <- function(x, file = tempfile(fileext = ".html"), browse = interactive(), ...)
    UseMethod("fs_brush")

fs_brush.default <- function(x, file = tempfile(fileext = ".html"), browse = interactive(), ...)
    stop("'x' must be a result of fs_search() or fs_random_starts()", call. = FALSE)

fs_brush.fs_search <- function(x, file = tempfile(fileext = ".html"), browse = interactive(),
                               lines = 2000, cells = 3e5, title = NULL, ...) {
    file <- check_brush_file(file)
    browse <- check_flag(browse, "browse")
    lines <- check_count(lines, "lines", min = 1L)
    cells <- check_count(cells, "cells", min = 1L)
    title <- check_brush_title(title, x$call)
    write_brush_page(brush_search_data(x, lines, cells, title), file, browse)
}

fs_brush.fs_random_starts <- function(x, file = tempfile(fileext = ".html"),
                                      browse = interactive(), data = x$data, subsets = 100,
                                      cells = 3e5, title = NULL, ...) {
    file <- check_brush_file(file)
    browse <- check_flag(browse, "browse")
    if (is.null(data))
        stop("'data' must be given: the data 'x' was searched on", call. = FALSE)
    data <- check_data(data, "data")
    if (nrow(data) != x$n || ncol(data) != x$p)
        stop("'data' must have the ", x$n, " rows and ", x$p, " columns searched on, not ",
             nrow(data), " and ", ncol(data), call. = FALSE)
    subsets <- check_count(subsets, "subsets", min = 0L)
    cells <- check_count(cells, "cells", min = 1L)
    title <- check_brush_title(title, x$call)
    write_brush_page(brush_random_data(x, data, subsets, cells, title), file, browse)
}

check_brush_file <- function(file) {
    if (!is.character(file) || length(file) != 1L || is.na(file) || !nzchar(file))
        stop("'file' must be a single file name", call. = FALSE)
    if (!dir.exists(dirname(file)))
        stop("'file' must be in an existing directory, not ", dirname(file), call. = FALSE)
    file
}

check_brush_title <- function(title, call) {
    if (is.null(title))
        return(paste(deparse(call, width.cutoff = 200L), collapse = " "))
    if (!is.character(title) || length(title) != 1L || is.na(title))
        stop("'title' must be a single string", call. = FALSE)
    title
}

# Evenly spaced steps among 'm', at most 'count' of them, always with the
# first and last and the steps in 'keep'.
thin_steps <- function(m, count, keep = NULL) {
    if (length(m) <= count)
        return(m)
    picked <- m[unique(round(seq(1, length(m), length.out = max(count, 2L))))]
    sort(unique(c(picked, intersect(keep, m))))
}

# Membership at the offered steps as, for each unit, the 0-based indices of
# the steps at which it enters or leaves the subset (entering first): the
# page's compact form of an n x S logical matrix.
membership_toggles <- function(inside) {
    lapply(seq_len(nrow(inside)), function(i) {
        v <- inside[i, ]
        which(v != c(FALSE, v[-length(v)])) - 1L
    })
}

# The same toggles back to the n x S logical matrix.
toggles_membership <- function(toggles, S) {
    t(vapply(toggles, function(tg) {
        v <- logical(S)
        state <- FALSE
        at <- c(tg, S)
        for (j in seq_along(tg)) {
            state <- !state
            v[(tg[j] + 1L):at[j + 1L]] <- state
        }
        v
    }, logical(S)))
}

# The envelope of the minimum distance outside at levels 1% ... 99.999%, on
# the steps m, rounded; NULL for scaled distances, for which it is not made.
brush_envelope <- function(n, p, m0, m, scaled) {
    if (scaled)
        return(NULL)
    levels <- c(0.01, 0.5, 0.99, 0.999, 0.9999, 0.99999)
    env <- fs_envelope(n, p, m0, levels)
    env <- unclass(env)[as.character(m), , drop = FALSE]
    brush_bands(env, colnames(env), level_colour(levels), m, "closed form")
}

brush_bands <- function(values, labels, colours, m, source, first = NULL) {
    list(levels = labels, colours = colours, m = m, source = source, first = first,
         values = unname(lapply(seq_len(ncol(values)), function(j)
             signif(values[, j], brush_distance_digits))))
}

# The bands the outlier rule read, from the search's rule result (its
# trace): the simulated or given bands, or the closed form, at 1%, 99% and
# the signal levels 99.9%, 99.99%, 99.999% times the factor k, from the
# first step read on; and the 1 - alpha band times k at m = n - 1, the one
# step the signal reads it. Without a rule result, the closed form at the
# usual levels, said so.
brush_rule_bands <- function(x, m) {
    tr <- if (!is.null(x$outliers)) x$outliers$trace
    if (is.null(tr)) {
        env <- brush_envelope(x$n, x$p, x$m0, m, x$scaled)
        if (!is.null(env))
            env$source <- "closed form (the search has no outlier rule result)"
        return(env)
    }
    levels <- tr$levels
    last <- length(levels)
    bands <- read_bands(tr, tr$m, levels)
    # the signal reads the 1 - alpha band, at the last step, times k as well
    bands[, last] <- tr$k * bands[, last]
    bands[tr$m < tr$first, ] <- NA
    bands[tr$m != tr$n - 1L, last] <- NA
    bands <- bands[match(m, tr$m), , drop = FALSE]
    times <- if (tr$method == "exact") "" else " x k"
    labels <- c(format_level(levels[1:2]), paste0(format_level(levels[3:5]), times),
                paste0("1 - alpha = ", format_level(levels[last]), times, ", at m = n - 1"))
    k <- format(tr$k, digits = 4)
    source <- switch(tr$method,
        exact = "closed form",
        simulation = paste0("simulated from ", tr$nsim, " searches, signal bands x ", k),
        given = paste0("the given envelope (", tr$detail, "), signal bands x ", k))
    brush_bands(bands, labels, level_colour(levels), m, source, tr$first)
}

# The data are rounded to brush_data_digits around the shift the search
# used (magnitude_shift()), so that a column such as x + 1e12 keeps its
# spread.
brush_common <- function(data, title) {
    centre <- magnitude_shift(data)
    rounded <- function(j) {
        if (is.null(centre) || centre[j] == 0)
            return(signif(data[, j], brush_data_digits))
        signif(data[, j] - centre[j], brush_data_digits) + centre[j]
    }
    list(title = title, n = nrow(data), p = ncol(data), labels = rownames(data),
         vars = colnames(data), data = unname(lapply(seq_len(ncol(data)), rounded)))
}

brush_search_data <- function(x, max_lines, cells, title) {
    n <- x$n
    m <- x$m
    notes <- character()
    signal <- if (!is.null(x$outliers) && !is.na(x$outliers$signal)) x$outliers$signal
    outliers <- if (!is.null(x$outliers)) x$outliers$index else integer()

    # Trajectories: every unit while they number at most max_lines, else
    # the declared outliers, the units furthest at the last step and an even
    # sample over the ranks of the rest.
    full <- as.double(n) * length(m) <= on_demand_cell_limit
    fits <- if (!full) search_scale_fits(x$data, x$start, x$scaled, x$means, x$covariances)
    shown <- seq_len(n)
    if (n > max_lines) {
        last <- if (!is.null(x$distances)) x$distances[, length(m)]
                else step_distances(fits, length(m), x$scaled)
        ranked <- order(last, decreasing = TRUE)
        far <- ranked[seq_len(max_lines %/% 4L)]
        head_units <- utils::head(unique(c(outliers, far)), max_lines)
        rest <- setdiff(ranked, head_units)
        fill <- max_lines - length(head_units)
        even <- if (fill > 0L) rest[unique(round(seq(1, length(rest), length.out = fill)))]
        shown <- sort(c(head_units, even))
        notes <- c(notes, paste0("Trajectories of ", length(shown), " of ", n, " units drawn: ",
                                 "the declared outliers, the ", length(far), " furthest at m = n ",
                                 "and an even sample of the rest; the scatterplots show all ",
                                 "units."))
    }
    steps <- thin_steps(m, max(2L, cells %/% length(shown)),
                        keep = if (!is.null(signal)) signal + (-1L:1L))
    if (length(steps) < length(m))
        notes <- c(notes, paste0("Steps thinned: ", length(steps), " of ", length(m),
                                 " subset sizes kept (about one in ",
                                 round(length(m) / length(steps)), ")."))
    cols <- steps - x$m0 + 1L
    if (full) {
        distances <- monitored_statistic(x, "distances")[shown, cols, drop = FALSE]
        inside <- if (!is.null(x$membership)) x$membership[, cols, drop = FALSE]
                  else monitored_statistic(x, "membership")[, cols, drop = FALSE]
    } else {
        distances <- vapply(cols, function(t) step_distances(fits, t, x$scaled, shown),
                            numeric(length(shown)))
        distances <- matrix(distances, length(shown))
        inside <- subsets_at(x$data, x$start, x$scaled, steps, fits)
        notes <- c(notes, paste0("Distances and subsets recomputed in R from the monitored ",
                                 "means and covariances (n T = ",
                                 format(as.double(n) * length(m), big.mark = ",",
                                        scientific = FALSE),
                                 " cells is too many to keep)."))
    }
    joined <- x$joined
    if (is.null(joined) && full)
        joined <- joining_step(monitored_statistic(x, "membership"), m)

    inner <- m[-length(m)]
    res <- brush_common(x$data, title)
    c(res, list(
        kind = "search", m0 = x$m0, scaled = x$scaled, steps = steps, lines = shown,
        distances = signif(unname(distances), brush_distance_digits),
        inside = membership_toggles(inside),
        joined = if (!is.null(joined)) unname(joined),
        outliers = outliers, signal = signal,
        minOutside = if (!is.null(x$minOutside))
            list(m = inner, value = signif(unname(x$minOutside), brush_distance_digits)),
        envelope = if (!is.null(x$minOutside)) brush_rule_bands(x, inner),
        notes = notes))
}

brush_random_data <- function(x, data, max_subsets, cells, title) {
    n <- x$n
    k <- ncol(x$nextDistance)
    notes <- character()
    m <- thin_steps(x$m, max(2L, cells %/% k))
    if (length(m) < length(x$m))
        notes <- c(notes, paste0("Trajectories thinned: ", length(m), " of ", length(x$m),
                                 " subset sizes drawn."))
    trajectories <- x$nextDistance[as.character(m), , drop = FALSE]

    # The subsets of the first starts at the offered steps, from a search
    # again from each start (the result keeps only the distances).
    kept <- seq_len(min(k, max_subsets))
    steps <- thin_steps(seq.int(x$m0, n), max(2L, cells %/% n))
    if (length(kept) < k)
        notes <- c(notes, paste0("Subsets kept for the first ", length(kept), " of ", k,
                                 " starts."))
    if (length(steps) < n - x$m0 + 1L)
        notes <- c(notes, paste0("Subsets at ", length(steps), " of ", n - x$m0 + 1L,
                                 " subset sizes."))
    if (length(kept))
        announce_long_search(length(kept) * search_seconds(n, x$p, x$m0),
                             paste("The", length(kept), "searches again for the subsets"))
    inside <- lapply(kept, function(s)
        membership_toggles(subsets_at(data, x$starts[s, ], x$scaled, steps)))

    res <- brush_common(data, title)
    c(res, list(
        kind = "random", m0 = x$m0, scaled = x$scaled, m = m,
        trajectories = lapply(seq_len(k), function(s)
            signif(unname(trajectories[, s]), brush_distance_digits)),
        starts = lapply(seq_len(k), function(s) x$starts[s, ]),
        steps = steps, kept = kept, inside = inside,
        envelope = brush_envelope(n, x$p, x$m0, m, x$scaled),
        notes = notes))
}

# The page's data as JSON: scalars unboxed, NA as null, numbers as rounded.
# Every "<" is written \u003c, so that no name or label can close the
# script element ("</script") or open HTML's escaped text state ("<!--").
brush_json <- function(page) {
    scalars <- c("title", "n", "p", "m0", "scaled", "kind", "signal")
    for (name in intersect(scalars, names(page)))
        if (!is.null(page[[name]]))
            page[[name]] <- jsonlite::unbox(page[[name]])
    for (name in intersect(c("source", "first"), names(page$envelope)))
        if (!is.null(page$envelope[[name]]))
            page$envelope[[name]] <- jsonlite::unbox(page$envelope[[name]])
    page <- page[!vapply(page, is.null, NA)]
    json <- as.character(jsonlite::toJSON(page, digits = NA, na = "null", null = "null"))
    gsub("<", "\\u003c", json, fixed = TRUE)
}

read_brush_asset <- function(name) {
    path <- system.file("brush", name, package = "forwardsearch")
    if (!nzchar(path))
        stop("the brush page's file ", name, " is missing from the installed package",
             call. = FALSE)
    paste(readLines(path, warn = FALSE, encoding = "UTF-8"), collapse = "\n")
}

# Replaces every {{KEY}} of the template by values[["KEY"]], literally and
# in one pass, so that a value holding "{{JS}}" is never filled in turn.
fill_template <- function(text, values) {
    at <- gregexpr("\\{\\{[A-Z]+\\}\\}", text)
    keys <- gsub("[{}]", "", regmatches(text, at)[[1L]])
    stopifnot(setequal(keys, names(values)), !anyDuplicated(keys))
    regmatches(text, at) <- list(unname(unlist(values[keys])))
    text
}

html_escape <- function(s) {
    s <- gsub("&", "&amp;", s, fixed = TRUE)
    s <- gsub("<", "&lt;", s, fixed = TRUE)
    gsub(">", "&gt;", s, fixed = TRUE)
}

write_brush_page <- function(page, file, browse) {
    html <- fill_template(read_brush_asset("page.html"),
                          list(TITLE = html_escape(page$title), CSS = read_brush_asset("brush.css"),
                               DATA = brush_json(page), JS = read_brush_asset("brush.js")))
    con <- file(file, open = "wb")
    on.exit(close(con))
    writeLines(enc2utf8(html), con, useBytes = TRUE)
    if (browse)
        utils::browseURL(normalizePath(file))
    invisible(file)
}
