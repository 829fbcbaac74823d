# Clustering from random starts: labels against the groups a sample was
# drawn from, unassigned units, alignment with the input rows, and the
# boundary checks.

# Two groups of 60 on three variables, 6 apart in every coordinate, and four
# far outliers, in rows 121 to 124.
two_groups <- function(seed) {
    set.seed(seed)
    x <- rbind(matrix(rnorm(180), 60), matrix(rnorm(180, 6), 60),
               rbind(c(20, -14, 3), c(-15, 18, -9), c(3, 25, 30), c(-20, -20, 16)))
    list(x = x, truth = rep(c(1L, 2L, 0L), c(60, 60, 4)))
}

test_that("two separated groups are labelled as drawn and far outliers stay unassigned", {
    # (Seed 2's second group has a gap that normal samples of 60 show in
    # fewer than 1 in 1000: the split test parts it.)
    for (seed in c(1, 3)) {
        d <- two_groups(seed)
        cl <- fs_clusters(d$x, k = 60, seed = seed)
        expect_identical(nrow(cl$groups), 2L)
        inliers <- d$truth > 0L
        # Every inlier in one group, each group one drawn group (labels up
        # to their numbering), at most one unit of each left unassigned.
        tab <- table(cl$labels[inliers & cl$labels > 0L], d$truth[inliers & cl$labels > 0L])
        expect_identical(sum(tab > 0L), 2L)
        expect_lte(sum(cl$labels[inliers] == 0L), 2L)
        expect_true(all(cl$labels[d$truth == 0L] == 0L))
        # Each group's centre and covariance are those of its units.
        for (j in 1:2) {
            u <- d$x[cl$labels == j, ]
            expect_equal(unname(cl$centres[j, ]), colMeans(u), tolerance = 1e-12)
            expect_equal(unname(cl$covariances[, , j]), unname(cov(u)), tolerance = 1e-12)
            expect_identical(cl$groups$size[j], nrow(u))
        }
        expect_setequal(cl$unassigned, which(cl$labels == 0L))
    }
})

test_that("each group claims the units within its cut-off about the fit of its own units", {
    cl <- fs_clusters(faithful, k = 100, seed = 1)
    expect_identical(nrow(cl$groups), 2L)
    short <- which(cl$centres[, "eruptions"] < 3)
    expect_true(all(faithful$eruptions[cl$labels == short] < 3.1))
    expect_true(all(faithful$eruptions[cl$labels == 3L - short] > 3))
    # Plain-R reading: each group's fit from the units its confirmation
    # alone holds, its claims within the 99% quantile of the squared
    # distance of a unit from outside c normal units,
    # (c^2 - 1) p / (c (c - p)) F(p, c - p).
    x <- as.matrix(faithful)
    held <- sapply(cl$confirmations, function(cf) seq_len(272) %in% cf$units)
    claims <- sapply(1:2, function(j) {
        own <- x[held[, j] & !held[, 3L - j], ]
        c <- nrow(own)
        unname(mahalanobis(x, colMeans(own), cov(own)) <=
               (c^2 - 1) * 2 / (c * (c - 2)) * qf(0.99, 2, c - 2))
    })
    expect_identical(unname(cl$claims), claims)
    expected <- ifelse(rowSums(claims) == 1L, max.col(claims * 1), 0L)
    expect_identical(unname(cl$labels), expected)
    expect_identical(sort(cl$shared), which(rowSums(claims) == 2L))
    expect_true(all(cl$labels[cl$shared] == 0L))
    # One normal sample: one group, whichever peaks the starts show.
    set.seed(3)
    one <- fs_clusters(matrix(rnorm(450), 150), k = 60, seed = 2)
    expect_identical(nrow(one$groups), 1L)
    expect_gte(one$groups$size, 145L)
    # A small sample, where searches from a few units of it stop early
    # inside the group most searches reach.
    trees_cl <- fs_clusters(trees, k = 200, seed = 1)
    expect_identical(trees_cl$groups$size, 31L)
})

# Two groups of 80 and 40 on three variables whose means are 6 apart in the
# first only: their nearest units are about one apart, and a confirming
# search from either group takes units of the other before it ends. With
# 'outliers', three units 5 away from a group's mean in another variable.
touching_groups <- function(seed, outliers = FALSE) {
    set.seed(seed)
    x <- rbind(matrix(rnorm(240), 80), matrix(rnorm(120), 40) + rep(c(6, 0, 0), each = 40))
    if (outliers)
        x <- rbind(x, c(0, 5, 0), c(0, 0, -5), c(6, -5, 0))
    list(x = x, truth = c(rep(1:2, c(80, 40)), if (outliers) rep(0L, 3L)))
}

test_that("units between touching groups go to the group whose fit holds them", {
    # seed, outliers, inliers left unassigned at most
    cases <- list(list(3, FALSE, 0L), list(5, TRUE, 1L))
    for (case in cases) {
        d <- touching_groups(case[[1L]], case[[2L]])
        cl <- fs_clusters(d$x, k = 60, seed = case[[1L]])
        expect_identical(nrow(cl$groups), 2L)
        inliers <- d$truth > 0L
        labelled <- inliers & cl$labels > 0L
        # each group one drawn group, labels up to their numbering
        pairs <- unique(cbind(cl$labels[labelled], d$truth[labelled]))
        expect_identical(nrow(pairs), 2L)
        expect_setequal(pairs[, 2L], 1:2)
        expect_lte(sum(cl$labels[inliers] == 0L), case[[3L]])
        expect_true(all(cl$labels[!inliers] == 0L))
    }
})

test_that("labels follow the input rows where rows with missing values are left out", {
    d <- two_groups(1)
    holed <- rbind(d$x[1:4, ], NA, d$x[5:68, ], c(1, NA, 2), d$x[69:124, ], NA)
    gaps <- which(rowSums(is.na(holed)) > 0L)
    expect_error(fs_clusters(holed, k = 60, seed = 1), "missing values")
    expect_message(cl <- fs_clusters(holed, k = 60, seed = 1, na.action = na.omit), "left out")
    clean <- fs_clusters(d$x, k = 60, seed = 1)
    expect_length(cl$labels, nrow(holed))
    expect_true(all(is.na(cl$labels[gaps])))
    expect_identical(unname(cl$labels[-gaps]), unname(clean$labels))
    expect_identical(cl$unassigned, seq_len(nrow(holed))[-gaps][clean$unassigned])
    frame <- as.data.frame(cl)
    expect_identical(frame$unit, seq_len(nrow(holed)))
    expect_identical(frame$label, unname(cl$labels))
    expect_identical(frame$group[gaps], rep(NA_character_, length(gaps)))
    expect_output(print(cl), "Left out for missing values: 3 rows")
})

test_that("fs_clusters refuses wrong arguments by name", {
    x <- two_groups(1)$x
    cases <- list(
        list(quote(fs_clusters(x, k = 5)), "'k' must be between 10"),
        list(quote(fs_clusters(x, k = 20.5)), "'k' must be a single whole number"),
        list(quote(fs_clusters(x, share = 0)), "'share' must be a number above 0"),
        list(quote(fs_clusters(x, share = 1.5)), "'share' must be a number above 0"),
        list(quote(fs_clusters(x, alpha = 1)), "'alpha'"),
        list(quote(fs_clusters(x, level = 1)), "'level' must be a number above 0.5"),
        list(quote(fs_clusters(x, level = 0.3)), "'level' must be a number above 0.5"),
        list(quote(fs_clusters(x, m0 = 2)), "'m0' must be between 4"),
        list(quote(fs_clusters(x, split = NA)), "'split' must be TRUE or FALSE"),
        list(quote(fs_clusters(x[1:4, ])), "'x' must have at least p \\+ 2"),
        list(quote(fs_clusters(iris)), "numeric columns only"),
        list(quote(fs_clusters(x, na.action = "drop")), "'na.action'"))
    for (case in cases)
        expect_error(eval(case[[1L]]), case[[2L]])
})

test_that("the plots colour each group and the starts that reach it", {
    cl <- fs_clusters(faithful, k = 60, seed = 1)
    colours <- forwardsearch:::group_colour(1:2)
    d <- drawn(plot(cl, which = "random"))
    for (j in 1:2) {
        starts <- which(cl$start_group == j)
        coloured <- lines_in(d, grDevices::adjustcolor(colours[j], 0.6))
        expect_length(coloured, length(starts))
    }
    expect_true(any(grepl("G1 \\(", d$texts)))
    expect_true(any(grepl("unassigned", drawn(plot(cl, which = "scatter"))$texts)))
    expect_output(print(summary(cl)), "Tentative groups")
})
