# The resuperimposed envelopes of the outlier rule: the minimum distance
# outside the subset against the 1 - alpha envelopes for the successive
# sample sizes n* of the validation, as in Riani, Atkinson and Cerioli (2009).

plot.fs_outliers <- function(x, main = "Resuperimposed envelopes", ...) {
    tr <- x$trace
    if (is.null(tr))
        stop("'x' has no trace of the rule to draw", call. = FALSE)
    alpha <- x$alpha
    ref <- list(n = tr$n, p = tr$p, m = tr$ratio_m, ratio = tr$ratio)
    # the sample sizes the validation tried, up to the one that stopped it
    n_stars <- integer()
    if (!is.na(x$signal)) {
        n_stars <- superimposition_sizes(x$signal - 1L, tr$m[1L], tr$n)
        n_stars <- n_stars[n_stars <= tr$validation$n_star]
    }
    curves <- lapply(n_stars, function(n_star) {
        m <- tr$m[tr$m <= n_star - 1L]
        list(m = m, band = validation_band(ref, n_star, m, alpha))
    })
    # the rule keeps simulated or given bands; the closed form is computed here
    bands <- if (is.null(tr$bands)) envelope_at(tr$n, tr$p, tr$m, trace_levels[c(2L, 3L, 5L)])
             else tr$bands[, c(2L, 3L, 5L), drop = FALSE]
    values <- c(tr$d, bands, unlist(lapply(curves, `[[`, "band")))
    ylim <- range(values[is.finite(values)])
    graphics::plot(tr$m, tr$d, type = "n", ylim = ylim, xlab = "Subset size m",
                   ylab = "Minimum distance outside", main = main, ...)
    graphics::abline(v = tr$first, lty = 3, col = "grey60")
    band_cols <- level_colour(trace_levels[c(2L, 3L, 5L)])
    graphics::matlines(tr$m, bands, lty = 2, col = band_cols)
    cols <- grDevices::hcl.colors(max(length(curves), 2L), "Viridis")
    for (i in seq_along(curves))
        graphics::lines(curves[[i]]$m, curves[[i]]$band, col = cols[i])
    graphics::lines(tr$m, tr$d, lwd = 2)
    draw_signal(x$signal)
    graphics::legend("topleft", bty = "n", cex = 0.8,
                     legend = c("minOutside", paste(format_level(trace_levels[c(2L, 3L, 5L)]),
                                                    "band for n"),
                                if (length(curves))
                                    paste0(format_level(1 - alpha), " envelopes, n* = ",
                                           n_stars[1L], " ... ", n_stars[length(n_stars)])),
                     lty = c(1, 2, 2, 2, if (length(curves)) 1),
                     lwd = c(2, 1, 1, 1, if (length(curves)) 1),
                     col = c("black", band_cols, if (length(curves)) cols[length(cols)]))
    invisible(x)
}
