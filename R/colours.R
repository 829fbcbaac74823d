# Colours shared by every plot of the package.

# The usual envelope levels have fixed, well separated colours; any other
# level takes its colour from a ramp over qnorm(level), so that a level has
# the same colour in every plot whatever the other levels drawn with it.
level_palette <- c("0.01" = "#2166AC", "0.025" = "#4393C3", "0.05" = "#4393C3",
                   "0.5" = "#1B7837", "0.95" = "#E6AB02", "0.975" = "#E6AB02",
                   "0.99" = "#E08214", "0.999" = "#B2182B", "0.9999" = "#762A83",
                   "0.99999" = "#E7298A")

level_colour <- function(levels) {
    stopifnot(is.numeric(levels), all(levels > 0 & levels < 1))
    known <- level_palette[as.character(signif(levels, 10))]
    ramp <- grDevices::colorRamp(c("#2166AC", "#1B7837", "#E08214", "#B2182B", "#762A83"))
    z <- (pmin(pmax(stats::qnorm(levels), -2.5), 4.5) + 2.5) / 7
    other <- grDevices::rgb(ramp(z), maxColorValue = 255)
    unname(ifelse(is.na(known), other, known))
}

# Declared outliers (or highlighted units) and the other units.
outlier_colour <- "#D7301F"
background_colour <- "grey75"

# A horizontal legend just above the plot's box, left aligned, clear of the
# data and under the title.
top_key <- function(...) {
    usr <- graphics::par("usr")
    y <- if (graphics::par("ylog")) 10^usr[4L] else usr[4L]
    graphics::legend(usr[1L], y, xjust = 0, yjust = 0, horiz = TRUE, bty = "n", cex = 0.8,
                     xpd = NA, ...)
}
