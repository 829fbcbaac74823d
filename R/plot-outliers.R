# The resuperimposed envelopes of the outlier rule: the minimum distance
# outside the subset against the 1 - alpha envelopes for the successive
# sample sizes n* of the validation, as in Riani, Atkinson and Cerioli (2009).

plot.fs_outliers <- function(x, main = "Resuperimposed envelopes", ...) {
    tr <- x$trace
    if (is.null(tr))
        stop("'x' has no trace of the rule to draw", call. = FALSE)
    alpha <- x$alpha
    ref <- list(n = tr$n, p = tr$p, m = tr$ratio_m, ratio = tr$ratio)
    n_stars <- integer()
    if (!is.na(x$signal))
        n_stars <- seq.int(max(x$signal - 1L, tr$m[1L] + 2L),
                           min(tr$validation$n_star, tr$n))
    curves <- lapply(n_stars, function(n_star) {
        m <- tr$m[tr$m <= n_star - 1L]
        list(m = m, band = validation_band(ref, n_star, m, alpha))
    })
    bands <- tr$bands[, c(2L, 3L, 5L), drop = FALSE]
    values <- c(tr$d, bands, unlist(lapply(curves, `[[`, "band")))
    ylim <- range(values[is.finite(values)])
    graphics::plot(tr$m, tr$d, type = "n", ylim = ylim, xlab = "Subset size m",
                   ylab = "Minimum distance outside", main = main, ...)
    graphics::abline(v = tr$first, lty = 3, col = "grey60")
    graphics::matlines(tr$m, bands, lty = 2, col = "grey50")
    cols <- grDevices::hcl.colors(max(length(curves), 2L), "Viridis")
    for (i in seq_along(curves))
        graphics::lines(curves[[i]]$m, curves[[i]]$band, col = cols[i])
    graphics::lines(tr$m, tr$d, lwd = 2)
    if (!is.na(x$signal))
        graphics::abline(v = x$signal, lty = 2, col = "red")
    graphics::legend("topleft", bty = "n", cex = 0.8,
                     legend = c("minOutside", "99%, 99.9%, 99.999% bands for n",
                                if (length(curves))
                                    paste0(format_level(1 - alpha), " envelopes, n* = ",
                                           n_stars[1L], " ... ", n_stars[length(n_stars)])),
                     lty = c(1, 2, if (length(curves)) 1), lwd = c(2, 1, if (length(curves)) 1),
                     col = c("black", "grey50", if (length(curves)) cols[length(cols)]))
    invisible(x)
}
