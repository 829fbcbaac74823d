# Plots of a clustering: the scatterplot matrix coloured by group and the
# random-start forward plot with each start coloured by the group its peak
# reaches.

# Colours of groups 1, 2, ... (recycled); unassigned units in grey.
group_palette <- c("#0072B2", "#E69F00", "#009E73", "#CC79A7", "#56B4E9", "#D55E00",
                   "#882255", "#999933")
unassigned_colour <- "#8C8C8C"

group_colour <- function(labels) {
    ifelse(labels > 0L, group_palette[(pmax(labels, 1L) - 1L) %% length(group_palette) + 1L],
           unassigned_colour)
}

plot.fs_clusters <- function(x, which = c("scatter", "random"), ask = NULL, ...) {
    which <- check_plot_kinds(which, c("scatter", "random"))
    old <- ask_between_plots(ask, length(which))
    if (!is.null(old))
        on.exit(graphics::par(old))
    for (kind in which)
        switch(kind, scatter = plot_cluster_scatter(x, ...), random = plot_cluster_random(x, ...))
    invisible(x)
}

# Unassigned units as grey crosses, each group in its colour, with a key.
plot_cluster_scatter <- function(x, main = "Groups from random starts", ...) {
    label <- x$labels[x$rows]
    col <- group_colour(label)
    pch <- ifelse(label > 0L, 19L, 4L)
    g <- nrow(x$groups)
    key <- c(paste0(x$groups$group, " (", x$groups$size, ")"),
             paste0("unassigned (", sum(label == 0L), ")"))
    key_col <- c(group_colour(seq_len(g)), unassigned_colour)
    key_pch <- c(rep(19L, g), 4L)
    # One variable against the unit's number, two against each other, more
    # as a scatterplot matrix.
    if (x$p <= 2L) {
        xy <- if (x$p == 1L) list(seq_len(x$n), x$data[, 1L], "Unit", colnames(x$data))
              else list(x$data[, 1L], x$data[, 2L], colnames(x$data)[1L], colnames(x$data)[2L])
        graphics::plot(xy[[1L]], xy[[2L]], col = col, pch = pch, xlab = xy[[3L]],
                       ylab = xy[[4L]], main = main, ...)
        top_key(legend = key, col = key_col, pch = key_pch)
        return(invisible(x))
    }
    graphics::pairs(x$data, col = col, pch = pch, cex = 0.7, main = main, oma = c(5, 3, 5, 3),
                    ...)
    old <- graphics::par(fig = c(0, 1, 0, 1), oma = c(0, 0, 0, 0), mar = c(0, 0, 0, 0),
                         new = TRUE)
    on.exit(graphics::par(old))
    graphics::plot.new()
    graphics::legend("bottom", legend = key, col = key_col, pch = key_pch, horiz = TRUE,
                     bty = "n", cex = 0.8, xpd = NA)
    invisible(x)
}

# The random-start plot in grey, then the starts that reach each group in
# its colour.
plot_cluster_random <- function(x, main = "Random starts coloured by group", ...) {
    random <- x$random
    graphics::plot(random, main = main, ...)
    for (j in seq_len(nrow(x$groups))) {
        s <- which(x$start_group == j)
        if (length(s))
            graphics::matlines(random$m, random$nextDistance[, s, drop = FALSE], lty = 1,
                               col = grDevices::adjustcolor(group_colour(j), 0.6))
    }
    # Groups found among the remaining units of a later round have no
    # start here, nor the parts of a split group whose starts' subsets lie
    # mostly in another part.
    starts <- tabulate(x$start_group, nbins = nrow(x$groups))
    family <- x$groups$family
    first <- x$groups$group[match(family, family)]
    none <- ifelse(first != x$groups$group, paste("split from", first),
                   ifelse(duplicated(family, fromLast = TRUE), "split", "a later round"))
    graphics::legend("topright", legend = c(paste0(x$groups$group, " (",
                                                   ifelse(starts > 0L, paste(starts, "starts"),
                                                          none), ")"),
                                            "other starts"),
                     col = c(group_colour(seq_len(nrow(x$groups))), "grey30"), lty = 1,
                     bty = "n", cex = 0.8)
    invisible(x)
}
