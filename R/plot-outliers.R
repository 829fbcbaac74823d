# The resuperimposed envelopes of the outlier rule: the minimum distance
# outside the subset against the bands the rule read for n and the
# 1 - alpha envelopes for the successive sample sizes n* of the validation,
# as in Riani, Atkinson and Cerioli (2009).

# At most this many envelopes n* are drawn; of more, the first, the last
# two and evenly spaced ones between.
max_drawn_sizes <- 10L

plot.fs_outliers <- function(x, main = "Resuperimposed envelopes", ylim = NULL, ...) {
    tr <- x$trace
    if (is.null(tr))
        stop("'x' has no trace of the rule to draw", call. = FALSE)
    ylim <- check_ylim(ylim)
    parts <- resuperimposition_parts(x)
    cut <- NULL
    if (is.null(ylim)) {
        cut <- band_ylim(tr$d, cbind(parts$bands, parts$curve_matrix), tr$m, tr$first,
                         c(format_level(parts$levels),
                           if (length(parts$n_stars)) paste0(format_level(parts$n_levels),
                                                             " envelope for n* = ",
                                                             parts$n_stars)))
        ylim <- cut$ylim
    }
    graphics::plot(tr$m, tr$d, type = "n", ylim = ylim, xlab = "Subset size m",
                   ylab = "Minimum distance outside", main = main, ...)
    draw_cut_note(cut$note)
    band_cols <- level_colour(parts$levels)
    graphics::matlines(tr$m, parts$bands, lty = 2, col = band_cols)
    cols <- grDevices::hcl.colors(max(length(parts$curves), 2L), "Viridis", rev = TRUE)
    for (i in seq_along(parts$curves))
        graphics::lines(parts$curves[[i]]$m, parts$curves[[i]]$band, col = cols[i])
    graphics::lines(tr$m, tr$d, lwd = 2)
    draw_isolated(tr$m, tr$d, "black")
    stop_point <- !is.null(parts$stop)
    if (stop_point)
        graphics::points(parts$stop$m, parts$stop$d, pch = 1, cex = 1.8, lwd = 1.5,
                         col = outlier_colour)
    draw_first_read(tr$first)
    k <- length(parts$curves)
    key <- list(cex = 0.75, bg = grDevices::adjustcolor("white", 0.85), box.col = NA,
                title = paste0("Bands for n = ", tr$n, ": ", bands_source(tr)),
                legend = c("minOutside", band_labels(parts$levels, named_factor(tr)),
                           if (k) paste0(format_level(parts$n_levels), " envelope, n* = ",
                                         parts$n_stars),
                           if (parts$thinned) paste0("(", k, " of the ", parts$tried,
                                                     " n* tried)"),
                           if (stop_point) paste0("left the envelope for n* = ",
                                                  parts$stop$n_star, " at m = ", parts$stop$m)),
                lty = c(1, rep(2, length(parts$levels)), rep(1, k), if (parts$thinned) NA,
                        if (stop_point) NA),
                lwd = c(2, rep(1, length(parts$levels)), rep(1, k), if (parts$thinned) NA,
                        if (stop_point) 1.5),
                pch = c(rep(NA, 1L + length(parts$levels) + k), if (parts$thinned) NA,
                        if (stop_point) 1),
                col = c("black", band_cols, cols[seq_len(k)], if (parts$thinned) NA,
                        if (stop_point) outlier_colour))
    corner <- do.call(legend_corner, c(list(tr$m, tr$d, cbind(parts$bands, parts$curve_matrix)),
                                       key))
    key <- do.call(graphics::legend, c(list(corner), key))
    draw_signal(x$signal, key$rect)
    invisible(x)
}

# What the resuperimposition plot draws: the bands for n at 99% and at the
# signal levels as the rule read them (read_bands()), the validation
# envelope of each n* drawn (1 - alpha, or 1 - alpha / 100 below h; the
# sizes the validation tried, from the signal's m - 1 up to the one that
# stopped it, thinned to max_drawn_sizes), and the value that left the last
# one.
resuperimposition_parts <- function(x) {
    tr <- x$trace
    alpha <- x$alpha
    levels <- c(0.99, signal_levels)
    ref <- list(n = tr$n, p = tr$p, m = tr$ratio_m, ratio = tr$ratio)
    tried <- integer()
    if (!is.na(x$signal)) {
        tried <- superimposition_sizes(x$signal - 1L, tr$m[1L], tr$n)
        tried <- tried[tried <= tr$validation$n_star]
    }
    n_stars <- tried
    if (length(tried) > max_drawn_sizes) {
        last <- length(tried)
        keep <- unique(c(round(seq(1, last - 2L, length.out = max_drawn_sizes - 2L)),
                         last - 1L, last))
        n_stars <- tried[keep]
    }
    curves <- lapply(n_stars, function(n_star) {
        m <- tr$m[tr$m <= n_star - 1L]
        list(m = m, band = validation_band(ref, n_star, m, alpha))
    })
    curve_matrix <- vapply(curves, function(cv) cv$band[match(tr$m, cv$m)],
                           numeric(length(tr$m)))
    v <- tr$validation
    h <- half_sample(tr$n, tr$p)
    list(levels = levels, bands = read_bands(tr, tr$m, levels), n_stars = n_stars,
         n_levels = vapply(n_stars, validation_level, 0, h = h, alpha = alpha),
         tried = length(tried), thinned = length(n_stars) < length(tried), curves = curves,
         curve_matrix = matrix(curve_matrix, length(tr$m)),
         stop = if (!is.null(v$m)) list(n_star = v$n_star, m = v$m, d = v$d))
}
