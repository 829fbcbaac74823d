# Touching groups inside a confirmed group: the split test, its calibration
# on normal samples, and the reallocation of the parts.

# Three groups of 150, 100 and 50 in four variables at the corners of a
# triangle of side 4 (their nearest units about 1 apart), and 15 outliers
# beyond the 99.9% distance of every group.
triangle_groups <- function(seed) {
    set.seed(seed)
    sizes <- c(150, 100, 50)
    means <- rbind(c(0, 0, 0, 0), c(4, 0, 0, 0), c(2, 2 * sqrt(3), 0, 0))
    x <- do.call(rbind, lapply(1:3, function(j)
        matrix(rnorm(sizes[j] * 4), ncol = 4) + rep(means[j, ], each = sizes[j])))
    out <- matrix(0, 0, 4)
    while (nrow(out) < 15) {
        u <- runif(4, -6, 10)
        if (all(colSums((t(means) - u)^2) > qchisq(0.999, 4)))
            out <- rbind(out, u)
    }
    list(x = rbind(x, out), truth = c(rep(1:3, sizes), rep(0L, 15)))
}

# The share of labelled inliers in the drawn group that most of their group
# holds, and the number of drawn groups that are each most of one group.
agreement <- function(labels, truth) {
    kept <- labels > 0L & truth > 0L
    tab <- table(labels[kept], truth[kept])
    c(share = sum(apply(tab, 1L, max)) / sum(tab),
      matched = length(unique(apply(tab, 1L, which.max))))
}

test_that("three touching groups are split from the one group confirmed and labelled as drawn", {
    for (seed in 1:2) {
        d <- triangle_groups(seed)
        cl <- fs_clusters(d$x, k = 100, seed = seed)
        expect_identical(nrow(cl$groups), 3L)
        expect_identical(cl$groups$family, c(1L, 1L, 1L))
        a <- agreement(cl$labels, d$truth)
        expect_identical(unname(a["matched"]), 3)
        expect_gt(a[["share"]], 0.9)
        expect_gte(mean(cl$labels[d$truth == 0L] == 0L), 0.9)
        expect_gte(mean(cl$labels[d$truth > 0L] > 0L), 0.97)
        # each kept split below alpha, against the null of its size
        kept <- cl$splits[cl$splits$split, ]
        expect_identical(nrow(kept), 2L)
        expect_true(all(kept$p.value < cl$alpha))
        expect_output(print(cl), "3 groups from 1 confirmed group")
        expect_output(print(cl), "G1, G2 and G3 lie inside one confirmed group")
        expect_output(print(summary(cl)), "Splits tried inside the confirmed groups")
    }
    # without the split: the union, as the outlier rule finds it
    cl <- fs_clusters(triangle_groups(1)$x, k = 100, seed = 1, split = FALSE)
    expect_identical(nrow(cl$groups), 1L)
    expect_null(cl$splits)
})

test_that("the split test's p-value is about uniform on normal samples", {
    set.seed(11)
    p_values <- vapply(1:200, function(i) {
        tests <- split_group(matrix(rnorm(60 * 3), 60), 1:60, alpha = 0.01, level = 0.99)$tests
        if (nrow(tests)) tests$p.value[1L] else 1
    }, 0)
    # Binomial(200, q) within about 3.5 standard errors.
    for (q in c(0.05, 0.2, 0.5)) {
        se <- sqrt(q * (1 - q) / 200)
        expect_lt(abs(mean(p_values <= q) - q), 3.5 * se + 0.005)
    }
})

test_that("the parts' Wilks ratio and reallocation are those of their definitions", {
    set.seed(4)
    x <- rbind(matrix(rnorm(120), 40), matrix(rnorm(90, 2.5), 30))
    a <- 1:45
    b <- 46:70
    # det(W) / det(T) = 1 / (1 + n_a n_b / n (m_a - m_b)' W^-1 (m_a - m_b))
    W <- (nrow(x[a, ]) - 1) * cov(x[a, ]) + (nrow(x[b, ]) - 1) * cov(x[b, ])
    d <- colMeans(x[a, ]) - colMeans(x[b, ])
    expect_equal(wilks_ratio(x, a, b),
                 1 / (1 + length(a) * length(b) / 70 * drop(crossprod(d, solve(W, d)))),
                 tolerance = 1e-12)
    parts <- reallocated_parts(x, list(a, b))
    expect_setequal(unlist(parts), 1:70)
    # at the fixed point every unit is nearest the mean of its own side under
    # the pooled covariance
    part <- integer(70)
    part[parts[[1L]]] <- 1L
    part[parts[[2L]]] <- 2L
    pooled <- ((lengths(parts)[1L] - 1) * cov(x[parts[[1L]], ]) +
               (lengths(parts)[2L] - 1) * cov(x[parts[[2L]], ])) / (70 - 2)
    dist <- cbind(mahalanobis(x, colMeans(x[parts[[1L]], ]), pooled),
                  mahalanobis(x, colMeans(x[parts[[2L]], ]), pooled))
    expect_identical(part, max.col(-dist, ties.method = "first"))
    expect_gte(sum(part == rep(1:2, c(40, 30))), 67)
})

test_that("the parts of a split group claim within their own fits' cut-offs, not the union's", {
    set.seed(8)
    parts <- list(1:80, 81:140)
    x <- rbind(matrix(rnorm(160), 80), cbind(rnorm(60, 4), rnorm(60)),
               c(-3.6, 0), c(-8, 0), c(2, 0.1))
    union <- 1:140
    cut <- function(u) {
        mahalanobis(x, colMeans(x[u, ]), cov(x[u, ])) <= distance_cutoff(length(u), 2, 0.99)^2
    }
    claims <- part_claims(x, parts, cut(union), 0.99)
    # unit 141, past the first part on the axis through both: inside the
    # union's cut-off, which is long along that axis, beyond both parts';
    # unit 142 beyond the union's
    expect_true(cut(union)[141])
    expect_false(cut(parts[[1L]])[141] || cut(parts[[2L]])[141])
    expect_identical(unname(rowSums(claims)[141:142]), c(0, 0))
    # unit 143, between the parts, claimed by both fits: to the nearer under
    # the pooled covariance
    expect_true(cut(parts[[1L]])[143] && cut(parts[[2L]])[143])
    pooled <- (79 * cov(x[1:80, ]) + 59 * cov(x[81:140, ])) / 138
    nearer <- which.min(c(mahalanobis(x[143, ], colMeans(x[1:80, ]), pooled),
                          mahalanobis(x[143, ], colMeans(x[81:140, ]), pooled)))
    expect_identical(which(claims[143, ]), nearer)
    expect_identical(unname(claims[1:140, 1L] | claims[1:140, 2L]), cut(union)[1:140] &
                         (cut(parts[[1L]]) | cut(parts[[2L]]))[1:140])
})

test_that("the split test's null is kept on disk and read back the same in a new session", {
    key <- paste(47, 3, format(0.99, digits = 15))
    rm(list = intersect(key, ls(split_null_cache)), envir = split_null_cache)
    first <- split_null(47, 3, 0.99)
    path <- cache_path(paste("split null", key, split_nsim))
    expect_true(file.exists(path))
    expect_identical(first, simulated_split_null(47, 3, 0.99, key))
    # a new session's first call reads the file, not the simulation: a file
    # of other values under the key is what it returns
    rm(list = key, envir = split_null_cache)
    expect_identical(split_null(47, 3, 0.99), first)
    rm(list = key, envir = split_null_cache)
    cache_write(paste("split null", key, split_nsim), matrix(first / 2))
    expect_identical(split_null(47, 3, 0.99), first / 2)
    rm(list = key, envir = split_null_cache)
    cache_write(paste("split null", key, split_nsim), matrix(first))
})
