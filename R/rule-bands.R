# The bands the outlier rule read, as every view of it (the trace's table
# and print, the plots) counts, draws and names them: one source, so that
# what is drawn and printed is what decided.

# The bands of a trace 'tr' (or of the rule's reference bands, which hold
# the same fields) at the steps m, one column per level of 'levels' (by
# default those the rule keeps, trace_levels then 1 - alpha): simulated or
# given bands where the rule kept them, else the closed form. The signal
# bands (levels 0.999, 0.9999, 0.99999) are multiplied by the factor k, as
# the signal reads them; the other levels are as simulated.
read_bands <- function(tr, m = tr$m, levels = tr$levels) {
    if (is.null(tr$bands))
        return(envelope_at(tr$n, tr$p, m, levels))
    j <- vapply(levels, function(L) which(abs(tr$levels - L) < 1e-12)[1L], 1L)
    stopifnot(!anyNA(j))
    B <- tr$bands[match(m, tr$m), j, drop = FALSE]
    signal <- carries_factor(levels)
    B[, signal] <- tr$k * B[, signal]
    B
}

# Which of 'levels' are signal bands, those the factor k multiplies.
carries_factor <- function(levels) {
    vapply(levels, function(L) any(abs(signal_levels - L) < 1e-12), NA)
}

# Where the bands come from, in words: "simulated from 1600 searches, signal
# bands x 1.02", "closed form", "the given envelope (simulation)"; 'short'
# leaves the factor out (the legends give it per level).
bands_source <- function(tr, short = FALSE) {
    switch(tr$method,
        exact = "closed form",
        simulation = paste0("simulated from ", tr$nsim, " searches",
                            if (!short) paste0(", signal bands x ", format_factor(tr$k))),
        given = paste0("given envelope (", tr$detail, ")"))
}

# k to three significant digits, trailing zeros kept: "1.00", "1.02", "0.976".
format_factor <- function(k) formatC(k, digits = 3, format = "fg", flag = "#")

# The kind of each band of the trace at 'levels', for its table: "closed
# form", "simulated", "simulated x 1.02" for the signal bands times k,
# "given".
band_kinds <- function(tr, levels) {
    kind <- switch(tr$method, exact = "closed form", simulation = "simulated", given = "given")
    ifelse(carries_factor(levels) & tr$method == "simulation",
           paste(kind, "x", format_factor(tr$k)), kind)
}

# The factor k the labels name: that of simulated bands; given bands and the
# closed form carry none.
named_factor <- function(tr) if (identical(tr$method, "simulation")) tr$k

# Each level as a legend or table names it: "99.9% x 1.02" for a signal
# band of simulated bands (factor k), else "99.9%"; 'signal' says that
# the levels are signal bands whatever they are (the 1 - alpha band at
# the last step).
band_labels <- function(levels, k = NULL, signal = carries_factor(levels)) {
    paste0(format_level(levels), ifelse(signal & !is.null(k),
                                         paste0(" x ", format_factor(k)), ""))
}

# The y range of a plot of the values d against the bands B (one column per
# band) at the steps m read from 'first'. Bands rise steeply over the first
# steps, at small n to thousands of times the data; the range holds the
# data in full and the bands over the later half of the steps read, where
# they lie near the data, so that the data are not a flat line under them.
# A list: 'ylim', and 'note' saying where the axis cuts a band (NULL when
# none is cut).
band_ylim <- function(d, B, m, first = min(m), labels = NULL) {
    B <- as.matrix(B)
    finite <- function(v) v[is.finite(v)]
    late <- m >= (first + max(m)) / 2
    top <- max(finite(d), finite(B[late, ]), -Inf)
    low <- min(finite(d), finite(B), Inf)
    if (!is.finite(top) || !is.finite(low))
        return(list(ylim = NULL, note = NULL))
    reach <- suppressWarnings(apply(B, 2L, function(b) max(finite(b))))
    note <- NULL
    cut <- is.finite(reach) & reach > top * 1.04
    if (any(cut)) {
        j <- which.max(replace(reach, !cut, -Inf))
        at <- m[which.max(replace(B[, j], !is.finite(B[, j]), -Inf))]
        what <- if (is.null(labels)) "a band" else paste("the", labels[j], "band")
        note <- paste0("y axis cut at ", format(top, digits = 3), ": ", what, " reaches ",
                       format(reach[j], digits = 3), " at m = ", at)
    }
    list(ylim = c(low, top), note = note)
}

# The note of band_ylim() above the plot, and the first step read as a
# dotted line labelled at the foot of the plot.
draw_cut_note <- function(note) {
    if (!is.null(note))
        graphics::mtext(note, side = 3, line = 0.2, cex = 0.75, col = "grey25")
}

draw_first_read <- function(first) {
    graphics::abline(v = first, lty = 3, col = "grey55")
    usr <- graphics::par("usr")
    graphics::text(first, usr[3L] + 0.02 * (usr[4L] - usr[3L]), paste("read from m =", first),
                   adj = c(-0.05, 0), cex = 0.75, col = "grey30")
}

# The corner among 'corners' where a legend of the arguments '...' covers
# the fewest values of the data d, then of the bands B (one column per
# band) over the later half of the steps m, where they lie near the data
# (over the first steps they soar past the top).
legend_corner <- function(m, d, B, corners = c("topleft", "topright", "bottomright"), ...) {
    B <- as.matrix(B)
    B[m < (min(m) + max(m)) / 2, ] <- NA
    covered <- vapply(corners, function(corner) {
        r <- graphics::legend(corner, plot = FALSE, ...)$rect
        inside <- m >= r$left & m <= r$left + r$w
        within <- function(y) sum(y >= r$top - r$h & y <= r$top, na.rm = TRUE)
        1e6 * within(d[inside]) + within(B[inside, ])
    }, 0)
    corners[which.min(covered)]
}
