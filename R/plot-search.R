# Forward plots of a search, in base graphics.

# The forward plots, and the diagnostics of the fit at the end of the
# homogeneous part (drawn by plot.fs_fit).
forward_kinds <- c("minOutside", "distances", "maxInside", "mthDistance", "nextDistance", "gap",
                   "determinants", "means", "covariances")
diagnostic_kinds <- c("index", "qq", "dd", "pairs")
plot_kinds <- c(forward_kinds, diagnostic_kinds)

plot.fs_search <- function(x, which = c("minOutside", "distances"), envelope = NULL,
                           levels = c(0.01, 0.5, 0.99, 0.999, 0.9999, 0.99999),
                           highlight = NULL, labels = 10L, ask = NULL,
                           means = c("standardised", "panels", "raw"),
                           covariances = c("correlations", "panels", "raw"), ...) {
    all <- identical(which, "all")
    which <- check_plot_kinds(which, plot_kinds)
    if (all)
        which <- which[vapply(which, function(kind) can_plot(x, kind), NA)]
    if (!is.null(envelope))
        envelope <- check_envelope(envelope, x$n, x$p, x$m0)
    if (!is.null(highlight))
        highlight <- check_units(highlight, rownames(x$data), "highlight")
    labels <- check_labels(labels, rownames(x$data))
    means <- check_choice(means, mean_forms, "means")
    covariances <- check_choice(covariances, covariance_forms, "covariances")
    old <- ask_between_plots(ask, length(which))
    if (!is.null(old))
        on.exit(graphics::par(old))
    clean <- NULL
    for (kind in which) {
        if (kind %in% diagnostic_kinds) {
            if (is.null(clean))
                clean <- fs_fit(x)
            plot_diagnostic(clean, kind, labels, ...)
            next
        }
        switch(kind,
            minOutside = plot_min_outside(x, envelope, levels, ...),
            distances = plot_distances(x, highlight, labels, ...),
            maxInside = , mthDistance = , nextDistance = , gap = plot_boundary(x, kind, ...),
            determinants = plot_determinants(x, ...),
            means = plot_means(x, means, ...),
            covariances = plot_covariances(x, covariances, ...))
    }
    invisible(x)
}

# Whether which = "all" draws the plot 'kind': the statistics it needs are
# monitored (the distances may be searched again on demand).
can_plot <- function(x, kind) {
    switch(kind,
        minOutside = length(x$minOutside) > 0L,
        distances = !is.null(x$distances) ||
            as.double(x$n) * length(x$m) <= on_demand_cell_limit,
        gap = !is.null(x$nextDistance) && !is.null(x$mthDistance) && length(x$nextDistance) > 0L,
        maxInside = , mthDistance = , nextDistance = , determinants = , means = ,
        covariances = !is.null(x[[kind]]) && length(x[[kind]]) > 0L,
        pairs = x$p >= 2L,
        TRUE)
}

needs <- function(x, what) {
    if (is.null(x[[what]]))
        stop("this plot needs the statistic \"", what, "\"; search again with it in 'monitor'",
             call. = FALSE)
}

# Draws the envelope lines of 'levels' with a legend; 'env' has one column
# per level, named in the legend by 'labels' under 'title', top left or,
# given the data d, in the corner where it hides the fewest of them.
draw_envelope <- function(m, env, levels, labels = format_level(levels), title = "Envelope",
                          d = NULL) {
    cols <- level_colour(levels)
    graphics::matlines(m, env, lty = 2, lwd = 1.2, col = cols)
    key <- list(legend = labels, lty = 2, col = cols, bg = grDevices::adjustcolor("white", 0.85),
                box.col = NA, title = title, cex = 0.8)
    corner <- if (is.null(d)) "topleft" else do.call(legend_corner, c(list(m, d, env), key))
    invisible(do.call(graphics::legend, c(list(corner), key))$rect)
}

# Values of the series y (columns, drawn as lines against m in colours col)
# whose neighbours are both missing, as where every other fit is singular:
# a line leaves them out, so each is drawn as a point.
draw_isolated <- function(m, y, col, cex = 0.6) {
    y <- as.matrix(y)
    alone <- isolated_values(y)
    if (any(alone)) {
        at <- which(alone, arr.ind = TRUE)
        graphics::points(m[at[, 1L]], y[alone], pch = 20, cex = cex,
                         col = rep_len(col, ncol(y))[at[, 2L]])
    }
}

# Which values of each column of the matrix y have no value above or below.
isolated_values <- function(y) {
    ok <- !is.na(y)
    if (nrow(y) < 2L)
        return(ok)
    before <- rbind(FALSE, ok[-nrow(y), , drop = FALSE])
    after <- rbind(ok[-1L, , drop = FALSE], FALSE)
    ok & !before & !after
}

# The signal of the outlier rule, as a dotted line labelled at the top, or
# under the legend whose box is 'avoid' (a rect as legend() gives it) when
# the label would run into it.
mark_signal <- function(x, avoid = NULL) {
    draw_signal(if (!is.null(x$outliers)) x$outliers$signal else NA, avoid)
}

draw_signal <- function(signal, avoid = NULL) {
    if (is.na(signal))
        return(invisible())
    graphics::abline(v = signal, col = "grey40", lty = 3)
    usr <- graphics::par("usr")
    label <- paste("signal m =", signal)
    y <- usr[4L] - 0.02 * (usr[4L] - usr[3L])
    if (!is.null(avoid) && !graphics::par("ylog")) {
        span <- signal - c(1.1 * graphics::strwidth(label, cex = 0.8), 0)
        if (span[1L] < avoid$left + avoid$w && span[2L] > avoid$left)
            y <- min(y, avoid$top - avoid$h - 0.01 * (usr[4L] - usr[3L]))
    }
    graphics::text(signal, y, label, adj = c(1.05, 1), cex = 0.8, col = "grey30")
}

plot_min_outside <- function(x, envelope, levels, main = "Minimum distance outside the subset",
                             ylim = NULL, ...) {
    needs(x, "minOutside")
    if (!length(x$minOutside))
        stop("the \"minOutside\" plot needs units outside the subset, and this search starts ",
             "from all ", x$n, " units (m0 = n); search from a smaller m0", call. = FALSE)
    ylim <- check_ylim(ylim)
    m <- x$m[-length(x$m)]
    d <- x$minOutside
    shown <- min_outside_bands(x, envelope, levels, m)
    cut <- NULL
    if (is.null(ylim) && !is.null(shown)) {
        cut <- band_ylim(d, shown$bands, m, shown$first, format_level(shown$levels))
        ylim <- cut$ylim
    }
    if (is.null(ylim))
        ylim <- range(d[is.finite(d)])
    graphics::plot(m, d, type = "l", lwd = 2, ylim = ylim, xlab = "Subset size m",
                   ylab = "Minimum Mahalanobis distance outside", main = main, ...)
    draw_isolated(m, d, "black")
    key <- NULL
    if (x$scaled) {
        graphics::mtext("scaled distances: the envelopes are for unscaled ones", cex = 0.8)
    } else {
        key <- draw_envelope(m, shown$bands, shown$levels, shown$labels, shown$title, d)
        draw_cut_note(cut$note)
    }
    if (!is.null(shown$first) && !x$scaled)
        draw_first_read(shown$first)
    mark_signal(x, key)
    label_singular(x)
}

# The bands of the minOutside plot at the steps m: a given envelope as
# given; else those the outlier rule read, when the search holds its result
# (the closed form at 'levels', or the simulated bands at those of 'levels'
# the rule keeps, the signal bands times k); else the closed form. A list
# with the bands (one column per level), the levels, their legend labels,
# the legend's title, and the first step the rule read (NULL without it).
min_outside_bands <- function(x, envelope, levels, m) {
    if (x$scaled)
        return(NULL)
    tr <- x$outliers$trace
    if (!is.null(envelope)) {
        levels <- attr(envelope, "levels")
        return(list(bands = unclass(envelope)[as.character(m), , drop = FALSE], levels = levels,
                    labels = format_level(levels),
                    title = paste0("Envelope given (", attr(envelope, "method"), ")"),
                    first = NULL))
    }
    if (is.null(tr) || !identical(tr$m, m)) {
        return(list(bands = unclass(fs_envelope(x$n, x$p, x$m0, levels))[as.character(m), ,
                                                                         drop = FALSE],
                    levels = levels, labels = format_level(levels),
                    title = "Envelope: closed form", first = NULL))
    }
    if (!is.null(tr$bands)) {
        kept <- vapply(levels, function(L) any(abs(tr$levels - L) < 1e-12), NA)
        levels <- if (any(kept)) levels[kept] else trace_levels
    }
    list(bands = read_bands(tr, m, levels), levels = levels,
         labels = band_labels(levels, named_factor(tr)),
         title = paste0("Bands read: ", bands_source(tr, short = TRUE)), first = tr$first)
}

# The series of distances at the subset's boundary other than minOutside:
# the largest distance inside, the m-th and (m + 1)-th smallest distances,
# and the gap between the (m + 1)-th and the m-th.
boundary_titles <- c(maxInside = "Maximum distance inside the subset",
                     mthDistance = "m-th smallest distance",
                     nextDistance = "(m + 1)-th smallest distance",
                     gap = "Gap between the (m + 1)-th and m-th smallest distances")

plot_boundary <- function(x, what, main = boundary_titles[[what]], ...) {
    if (what == "gap") {
        needs(x, "nextDistance")
        needs(x, "mthDistance")
        series <- x$nextDistance - x$mthDistance[seq_along(x$nextDistance)]
    } else {
        needs(x, what)
        series <- x[[what]]
    }
    if (!length(series))
        stop("the \"", what, "\" plot needs units outside the subset, and this search starts ",
             "from all ", x$n, " units (m0 = n)", call. = FALSE)
    m <- x$m[seq_along(series)]
    graphics::plot(m, series, type = "l", lwd = 2, xlab = "Subset size m",
                   ylab = if (what == "gap") "Gap" else "Mahalanobis distance", main = main, ...)
    draw_isolated(m, series, "black")
    mark_signal(x)
    label_singular(x)
}

plot_distances <- function(x, highlight, labels, main = "Mahalanobis distances", xlim = NULL,
                           ylim = NULL, ...) {
    ylim <- check_ylim(ylim)
    x$distances <- monitored_statistic(x, "distances")
    parts <- distance_plot_parts(x, highlight, labels, ylim)
    m <- x$m
    if (is.null(xlim))
        xlim <- c(min(m), max(m) + if (length(parts$labels)) 0.1 * diff(range(m), 1) else 0)
    graphics::plot(xlim, parts$ylim, type = "n", xlab = "Subset size m",
                   ylab = "Mahalanobis distance", main = main, ...)
    # All the other units in one polyline, broken by NA between units, at
    # about one step per pixel of the device: drawing costs the most, and
    # steps closer than a pixel add nothing to the picture. The steps next to
    # a singular one (no distances) stay, so that its gap shows.
    others <- setdiff(seq_len(x$n), parts$highlight)
    polyline <- function(units, steps = seq_along(m))
        list(x = rep(c(m[steps], NA), length(units)),
             y = as.vector(rbind(t(x$distances[units, steps, drop = FALSE]), NA)))
    pixels <- abs(diff(graphics::grconvertX(range(m), "user", "device")))
    stride <- max(1L, floor(length(m) / max(pixels, 1)))
    gaps <- which(colSums(is.na(x$distances)) > 0L)
    steps <- sort(unique(c(seq.int(1L, length(m), by = stride), length(m), gaps - 1L, gaps,
                           gaps + 1L)))
    steps <- steps[steps >= 1L & steps <= length(m)]
    if (length(others))
        graphics::lines(polyline(others, steps), col = background_colour)
    if (length(parts$highlight))
        graphics::lines(polyline(parts$highlight), col = outlier_colour, lwd = 1.5)
    if (length(parts$labels)) {
        last <- max(m)
        graphics::segments(last, parts$label_end, parts$label_x, parts$label_y, col = "grey50",
                           lwd = 0.7)
        graphics::text(parts$label_x, parts$label_y, parts$text, pos = 4, offset = 0.2,
                       cex = 0.7, col = parts$col[parts$labels], xpd = NA)
    }
    what <- if (parts$declared) "declared outliers" else "highlighted units"
    if (length(parts$highlight))
        top_key(legend = c(paste0(what, " (", length(parts$highlight), ")"), "other units"),
                col = c(outlier_colour, background_colour), lwd = c(1.5, 1))
    mark_signal(x)
    label_singular(x)
}

# What the distance plot draws, computed apart from the drawing: the
# highlighted units (by default the declared outliers, else the five units
# that joined last), the colour of every unit, and the labelled units with
# their label positions, right of the last step and spread apart so that
# no two labels overlap. 'labels' is as from check_labels(): a count takes
# the highlighted units most remote at the end of the homogeneous part.
distance_plot_parts <- function(x, highlight, labels, ylim = NULL) {
    d <- x$distances
    if (is.null(d))
        d <- monitored_statistic(x, "distances")
    steps <- ncol(d)
    declared <- is.null(highlight) && !is.null(x$outliers) && length(x$outliers$units) > 0L
    if (is.null(highlight)) {
        highlight <- if (declared) x$outliers$index
            else if (!is.null(x$joined))
                sort(order(x$joined, decreasing = TRUE)[seq_len(min(5L, x$n))])
            else integer()
    }
    highlight <- as.integer(highlight)
    col <- rep(background_colour, x$n)
    col[highlight] <- outlier_colour
    if (is.null(labels$units)) {
        at <- if (!is.null(x$outliers)) min(x$outliers$homogeneous, x$n) - x$m0 + 1L else steps
        remote <- highlight[order(d[highlight, at], decreasing = TRUE)]
        chosen <- sort(remote[seq_len(min(labels$count, length(remote)))])
    } else {
        chosen <- labels$units
    }
    if (is.null(ylim))
        ylim <- range(d[is.finite(d)])
    # The last finite distance of each labelled unit.
    end <- vapply(chosen, function(u) {
        v <- d[u, is.finite(d[u, ])]
        if (length(v)) v[length(v)] else mean(ylim)
    }, 0)
    y <- spread_labels(end, ylim, gap = 0.035 * diff(ylim))
    last <- max(x$m)
    list(highlight = highlight, declared = declared, col = col, labels = chosen,
         text = rownames(x$data)[chosen], label_end = end,
         label_x = rep(last + 0.02 * diff(range(x$m), 1), length(chosen)),
         label_y = y, ylim = ylim)
}

# Positions near 'y' within 'lim', at least 'gap' apart, in the order of y:
# pushed up from the lowest, then down from the top where they overflow.
spread_labels <- function(y, lim, gap) {
    k <- length(y)
    if (k == 0L)
        return(numeric())
    o <- order(y)
    z <- y[o]
    gap <- min(gap, diff(lim) / max(k - 1L, 1L))
    for (i in seq_len(k)[-1L]) z[i] <- max(z[i], z[i - 1L] + gap)
    z[k] <- min(z[k], lim[2L])
    for (i in rev(seq_len(k - 1L))) z[i] <- min(z[i], z[i + 1L] - gap)
    out <- numeric(k)
    out[o] <- z
    out
}

# det S by m on a log scale. Determinants that overflow to Inf or underflow
# to 0 in double precision (data of extreme magnitude, many variables, a
# singular subset) have no place on it: they are marked by ticks on the top
# and bottom axes and named in a note above the plot; with no positive
# finite determinant the plot holds the note alone.
plot_determinants <- function(x, ylab = "Determinant of the subset covariance",
                              main = "Determinant", ...) {
    needs(x, "determinants")
    m <- x$m
    d <- x$determinants
    shown <- is.finite(d) & d > 0
    if (all(shown)) {
        graphics::plot(m, d, type = "l", lwd = 2, log = "y", xlab = "Subset size m",
                       ylab = ylab, main = main, ...)
        return(invisible())
    }
    note <- determinant_note(m, d)
    if (!any(shown)) {
        graphics::plot(range(m), c(0, 1), type = "n", yaxt = "n", xlab = "Subset size m",
                       ylab = ylab, main = main, ...)
        graphics::text(mean(range(m)), 0.5, paste(strwrap(note, 50), collapse = "\n"))
        return(invisible())
    }
    graphics::plot(m, ifelse(shown, d, NA), type = "l", lwd = 2, log = "y",
                   xlab = "Subset size m", ylab = ylab, main = main, ...)
    if (any(d == Inf, na.rm = TRUE)) graphics::rug(m[which(d == Inf)], side = 3, col = "red")
    if (any(d == 0, na.rm = TRUE)) graphics::rug(m[which(d == 0)], side = 1, col = "red")
    graphics::mtext(note, cex = 0.8, col = "red")
    invisible()
}

# What the determinant plot cannot draw: the steps at which det S is Inf, 0
# or NaN, as runs of m; NULL when every determinant is positive and finite.
determinant_note <- function(m, d) {
    runs <- function(at) {
        if (!length(at)) return(NULL)
        breaks <- c(0L, which(diff(at) != 1L), length(at))
        first <- at[breaks[-length(breaks)] + 1L]
        last <- at[breaks[-1L]]
        paste(ifelse(first == last, first, paste0(first, "-", last)), collapse = ", ")
    }
    parts <- c(
        if (any(d == Inf, na.rm = TRUE))
            paste("Inf (overflow) at m =", runs(m[which(d == Inf)])),
        if (any(d == 0, na.rm = TRUE))
            paste("0 (underflow or a singular subset) at m =", runs(m[which(d == 0)])),
        if (anyNA(d))
            paste("NaN at m =", runs(m[is.na(d)])))
    if (length(parts)) paste0("det S is ", paste(parts, collapse = "; "), ": not drawn")
}
