# Arguments of the plot methods: which units the distance plot highlights
# and labels, the y range of the plots with envelopes, and the envelope's
# own plot.

hbk_fit <- if (!is.null(hbk)) fs_search(hbk)

# Draws 'expr' on a PNG device; returns its value and the device's user
# coordinates when it was drawn.
on_png <- function(expr) {
    file <- tempfile(fileext = ".png")
    grDevices::png(file, width = 600, height = 450)
    on.exit({
        grDevices::dev.off()
        unlink(file)
    })
    value <- withVisible(expr)
    list(value = value, usr = graphics::par("usr"))
}

test_that("highlight takes unit numbers, names and logicals alike", {
    skip_without_hbk()
    named <- hbk
    rownames(named) <- paste0("u", seq_len(nrow(hbk)))
    fit <- fs_search(named)
    ways <- list(numbers = c(3, 12, 40), names = c("u3", "u12", "u40"),
                 logical = seq_len(75) %in% c(3, 12, 40))
    for (way in names(ways)) {
        units <- forwardsearch:::check_units(ways[[way]], rownames(named), "highlight")
        parts <- forwardsearch:::distance_plot_parts(fit, units, list(count = 10L))
        expect_identical(parts$highlight, c(3L, 12L, 40L), label = way)
        expect_identical(parts$labels, c(3L, 12L, 40L), label = way)
        expect_identical(parts$text, c("u3", "u12", "u40"), label = way)
        expect_no_warning(on_png(plot(fit, which = "distances", highlight = ways[[way]])))
    }
})

test_that("the distance plot uses one colour for the highlighted units and labels a few", {
    skip_without_hbk()
    parts <- forwardsearch:::distance_plot_parts(hbk_fit, NULL, list(count = 5L))
    expect_identical(parts$highlight, 1:14)
    expect_length(unique(parts$col[parts$highlight]), 1L)
    expect_length(unique(parts$col[-parts$highlight]), 1L)
    expect_length(parts$labels, 5L)
    expect_true(all(parts$labels %in% parts$highlight))
    # Labels sit right of the last step, clear of the lines, on their own rows.
    expect_true(all(parts$label_x > max(hbk_fit$m)))
    expect_gt(min(diff(sort(parts$label_y))), 0)
    chosen <- forwardsearch:::check_labels(c(1, 60), rownames(hbk_fit$data))
    expect_identical(forwardsearch:::distance_plot_parts(hbk_fit, NULL, chosen)$labels, c(1L, 60L))
    expect_length(forwardsearch:::distance_plot_parts(hbk_fit, NULL, list(count = 0L))$labels, 0L)
})

test_that("ylim reaches the plots that draw envelopes, and plot methods return invisibly", {
    skip_without_hbk()
    starts <- fs_random_starts(hbk, k = 5, seed = 1)
    for (drawn in list(on_png(plot(hbk_fit, which = "minOutside", ylim = c(0, 20))),
                       on_png(plot(starts, ylim = c(0, 20))))) {
        expect_false(drawn$value$visible)
        expect_equal(drawn$usr[3:4], c(0, 20) + c(-1, 1) * 0.04 * 20)
    }
})

test_that("an envelope plots its lines against m", {
    env <- fs_envelope(75, 3, 25)
    drawn <- on_png(plot(env))
    expect_false(drawn$value$visible)
    expect_equal(drawn$usr[1:2], c(25, 74) + c(-1, 1) * 0.04 * 49)
    expect_true(all(drawn$usr[3:4] > 0))
})

test_that("every plot draws on a PNG device and returns invisibly", {
    skip_without_hbk()
    clean <- fs_fit(hbk_fit)
    drawn <- list(on_png(plot(hbk_fit, which = "all")), on_png(plot(clean)),
                  on_png(plot(clean, which = "dd", labels = c(1, 14))),
                  on_png(plot(fs_boxplot(hbk))))
    for (d in drawn)
        expect_false(d$value$visible)
})

test_that("an envelope level has one colour in every plot, by value", {
    colour <- forwardsearch:::level_colour
    standard <- c(0.01, 0.5, 0.99, 0.999, 0.9999, 0.99999)
    expect_identical(colour(c(0.999, 0.01)), colour(standard)[c(4, 1)])
    expect_false(anyDuplicated(colour(standard)) > 0)
    expect_identical(colour(0.3), colour(c(0.99, 0.3))[2])
})

test_that("which = \"all\" on one variable draws every plot that has a meaning for it", {
    fit <- fs_search(faithful[, 1, drop = FALSE], monitor = fs_monitor())
    drawn <- on_png(plot(fit, which = "all"))
    expect_false(drawn$value$visible)
})
