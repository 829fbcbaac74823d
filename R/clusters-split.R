# Touching groups inside a confirmed group. Where groups lie so close that
# their nearest units fall within one another's envelopes, a confirming
# search grows through all of them, and the outlier rule finds their union
# homogeneous. Such a group is split while the best split of its units in
# two is more marked than that of normal samples of its size: the split's
# Wilks ratio det(W) / det(T) (W the pooled within-parts, T the total sum of
# squares and products) is read against the same statistic of normal
# samples, and a split kept only below their alpha quantile. After each
# split the parts of the group are reallocated together, each unit to the
# nearest of their means under their pooled covariance.

# The fewest units a part of a split may hold.
split_min <- function(p) max(15L, 2L * (p + 1L))

# Normal samples read for the split test of each size.
split_nsim <- 199L

# Directions along which a split is sought in whitened data z: the
# invariant coordinates (eigenvectors of the fourth-moment matrix
# sum |z_i|^2 z_i z_i' / n), and six directions in the plane of the two
# least kurtic, where groups that lie in a plane (three at the corners of a
# triangle) make the kurtosis low in every direction. All are affine
# invariant, so the statistic's null law depends on n and p alone.
split_directions <- function(z) {
    p <- ncol(z)
    fourth <- crossprod(z * rowSums(z^2), z) / nrow(z)
    v <- eigen(fourth, symmetric = TRUE)$vectors
    if (p < 2L)
        return(v)
    angle <- seq(0, pi, length.out = 7L)[-7L]
    cbind(v, v[, c(p, p - 1L)] %*% rbind(cos(angle), sin(angle)))
}

# The rows of x whitened by their mean and covariance (NULL when it is
# singular).
whitened <- function(x) {
    centred <- sweep(x, 2L, colMeans(x))
    R <- tryCatch(chol(crossprod(centred) / (nrow(x) - 1L)), error = function(e) NULL)
    if (is.null(R) || !(min(diag(R)) > 1e-8 * max(diag(R))))
        return(NULL)
    centred %*% backsolve(R, diag(ncol(x)))
}

# The best split of whitened z in two: from each direction, the 1-D
# two-means cut of the projections, then reallocation of each unit to the
# nearer of the two means under the pooled within covariance (a linear rule)
# until no unit moves. Returns side (1, 2) and lambda = det(W) / det(T) of
# the split with the least lambda, or NULL where no direction leaves both
# parts more than p + 1 units. A direction whose pooled within matrix turns
# singular (a split along a coordinate of two values) is passed over.
two_split <- function(z, directions = split_directions(z)) {
    n <- nrow(z)
    p <- ncol(z)
    total <- crossprod(sweep(z, 2L, colMeans(z)))
    best <- NULL
    for (j in seq_len(ncol(directions))) {
        v <- drop(z %*% directions[, j])
        o <- order(v)
        sums <- cumsum(v[o])
        i <- seq_len(n - 1L)
        between <- sums[i]^2 / i + (sums[n] - sums[i])^2 / (n - i)
        side <- rep(2L, n)
        side[o[seq_len(which.max(between))]] <- 1L
        w <- numeric()
        for (step in 1:100) {
            if (min(tabulate(side, 2L)) <= p + 1L)
                break
            W <- within_sscp(z, side)
            m1 <- colMeans(z[side == 1L, , drop = FALSE])
            m2 <- colMeans(z[side == 2L, , drop = FALSE])
            w <- tryCatch(solve(W, m1 - m2), error = function(e) NULL)
            if (is.null(w))
                break
            moved <- ifelse(drop(z %*% w) >= sum((m1 + m2) * w) / 2, 1L, 2L)
            if (all(moved == side))
                break
            side <- moved
        }
        if (is.null(w) || min(tabulate(side, 2L)) <= p + 1L)
            next
        lambda <- det(within_sscp(z, side)) / det(total)
        if (is.null(best) || lambda < best$lambda)
            best <- list(side = side, lambda = lambda)
    }
    best
}

# two_split() in native code, the same steps in the same order: the same
# sides, and lambda to the last bits. z and directions are double matrices.
two_split_native <- function(z, directions = split_directions(z)) {
    .Call("fs_two_split", z, directions, PACKAGE = "forwardsearch")
}

# The within-parts sum of squares and products of z split by 'side'.
within_sscp <- function(z, side) {
    one <- side == 1L
    crossprod(sweep(z[one, , drop = FALSE], 2L, colMeans(z[one, , drop = FALSE]))) +
        crossprod(sweep(z[!one, , drop = FALSE], 2L, colMeans(z[!one, , drop = FALSE])))
}

# The null law of the split statistic: lambda of the best split of
# split_nsim normal samples of n units in p variables, each trimmed as a
# group's claims trim it (units beyond the 'level' cut-off of the sample's
# own fit left out). Sorted; drawn from a seed fixed by (n, p, level), so the
# same in every session; kept for the session and, like the envelopes'
# series, on disk (R/cache.R).
split_null_cache <- new.env(parent = emptyenv())

split_null <- function(n, p, level) {
    key <- paste(n, p, format(level, digits = 15))
    if (!is.null(split_null_cache[[key]]))
        return(split_null_cache[[key]])
    disk_key <- paste("split null", key, split_nsim)
    disk <- cache_enabled()
    lambda <- if (disk) cache_read(disk_key, c(split_nsim, 1L))
    if (is.null(lambda)) {
        lambda <- simulated_split_null(n, p, level, key)
        if (disk)
            cache_write(disk_key, matrix(lambda))
    }
    split_null_cache[[key]] <- as.vector(lambda)
}

simulated_split_null <- function(n, p, level, key) {
    lambda <- with_seed(key_seed(key), vapply(seq_len(split_nsim), function(i) {
        g <- matrix(stats::rnorm(n * p), n, p)
        z <- whitened(g[within_cutoff(g, seq_len(n), level), , drop = FALSE])
        s <- if (!is.null(z)) best_two_split(z)
        if (is.null(s)) 1 else s$lambda
    }, 0))
    sort(lambda)
}

# The split of whitened z that the test reads (native).
best_two_split <- function(z) two_split_native(z)

# Splits of the units 'units' of x (a confirmed group's labelled units)
# while the test finds touching groups in one of the parts, largest part
# first. A split is tried on a part, the parts are reallocated together,
# and the split is kept where its two parts, read on their units, have a
# Wilks ratio below the alpha quantile of the null for their size. Two
# parts that take most of their units from elsewhere are no split of the
# part but a boundary moved between parts: not kept. Returns the parts and
# the tests read (one row each).
split_group <- function(x, units, alpha, level) {
    p <- ncol(x)
    least <- split_min(p)
    parts <- list(units)
    tests <- data.frame(size = integer(), sizes = character(), lambda = numeric(),
                        p.value = numeric(), split = logical(), stringsAsFactors = FALSE)
    repeat {
        found <- FALSE
        for (j in order(-lengths(parts))) {
            u <- parts[[j]]
            if (length(u) < 2L * least)
                next
            z <- whitened(x[u, , drop = FALSE])
            s <- if (!is.null(z)) best_two_split(z)
            if (is.null(s) || min(tabulate(s$side, 2L)) < least)
                next
            k <- length(parts)
            trial <- reallocated_parts(x, c(parts[-j], split(u, s$side)))
            if (length(trial) <= k || min(lengths(trial)) < least)
                next
            a <- trial[[k]]
            b <- trial[[k + 1L]]
            if (mean(c(a, b) %in% u) < 0.75)
                next
            lambda <- wilks_ratio(x, a, b)
            null <- split_null(length(a) + length(b), p, level)
            p_value <- (1 + sum(null <= lambda)) / (1 + length(null))
            kept <- p_value < alpha
            tests[nrow(tests) + 1L, ] <- list(length(u), paste(length(a), length(b), sep = "/"),
                                              lambda, p_value, kept)
            if (kept) {
                parts <- trial
                found <- TRUE
                break
            }
        }
        if (!found)
            break
    }
    list(parts = parts, tests = tests)
}

# det(W) / det(T) of the units a and b of x as two parts.
wilks_ratio <- function(x, a, b) {
    g <- x[c(a, b), , drop = FALSE]
    side <- rep(1:2, c(length(a), length(b)))
    det(within_sscp(g, side)) / det(crossprod(sweep(g, 2L, colMeans(g))))
}

# The parts' units reallocated together: each unit to the nearest of their
# means under the pooled within covariance, until none moves (at most 50
# passes, and not so that one is left with p + 1 units or fewer). The parts come back
# in their order, each sorted.
reallocated_parts <- function(x, parts) {
    units <- unlist(parts)
    g <- x[units, , drop = FALSE]
    part <- rep(seq_along(parts), lengths(parts))
    for (pass in 1:50) {
        moved <- nearest_part(g, g, part)
        if (all(moved == part) || min(tabulate(moved, length(parts))) <= ncol(x) + 1L)
            break
        part <- moved
    }
    lapply(split(units, part), sort)
}

# For each row of y, the label of the nearest of the means of the rows of
# g labelled 'part', under their pooled within covariance.
nearest_part <- function(y, g, part) {
    max.col(-pooled_distances(y, g, part), ties.method = "first")
}

# The squared distances of the rows of y (one row each) to the means of the
# parts of g (one column each) under their pooled within covariance.
pooled_distances <- function(y, g, part) {
    k <- max(part)
    means <- rowsum(g, part) / tabulate(part, k)
    W <- crossprod(g - means[part, , drop = FALSE]) / (nrow(g) - k)
    matrix(vapply(seq_len(k), function(j) stats::mahalanobis(y, means[j, ], W), numeric(nrow(y))),
           nrow(y))
}

# The claims of the parts of a split group, as for any group: each part,
# fitted on its units, claims the units the group claims ('claimed') within
# the 'level' cut-off of its fit (the group's fit, over the union, reaches
# far beyond its parts, to outliers around them). A unit that two parts
# claim goes to the one nearest under their pooled covariance. A part whose
# fit is singular claims what the group claims. An n x (parts) logical
# matrix, a unit claimed by one part at most.
part_claims <- function(x, parts, claimed, level) {
    within <- vapply(parts, function(u) {
        own <- within_cutoff(x, u, level)
        if (is.null(own)) claimed else claimed & own
    }, logical(nrow(x)))
    within <- matrix(within, nrow(x))
    d <- pooled_distances(x, x[unlist(parts), , drop = FALSE],
                          rep(seq_along(parts), lengths(parts)))
    d[!within] <- Inf
    nearest <- max.col(-d, ties.method = "first")
    within & outer(nearest, seq_along(parts), "==")
}

# The groups (labels 1..g of 'label', claims an n x g matrix) with touching
# groups split where the test finds them ('split' FALSE: none tried). The
# parts claim as part_claims() says, and a unit of the group takes the
# label of whichever claims it (0 where none does). Returns the labels, the
# claims, the group each new group comes from (origin), and the tests read,
# by group.
split_groups <- function(x, label, claims, alpha, level, split) {
    g <- ncol(claims)
    new_label <- integer(length(label))
    columns <- list()
    origin <- integer()
    tests <- list()
    for (j in seq_len(g)) {
        units <- which(label == j)
        found <- if (split) split_group(x, units, alpha, level)
                 else list(parts = list(units), tests = NULL)
        parts <- found$parts
        if (!is.null(found$tests) && nrow(found$tests))
            tests[[length(tests) + 1L]] <- cbind(group = j, found$tests)
        if (length(parts) == 1L) {
            columns[[length(columns) + 1L]] <- claims[, j]
            new_label[units] <- length(origin) + 1L
        } else {
            own <- part_claims(x, parts, claims[, j], level)
            for (q in seq_along(parts)) {
                columns[[length(columns) + 1L]] <- own[, q]
                new_label[units[own[units, q]]] <- length(origin) + q
            }
        }
        origin <- c(origin, rep(j, length(parts)))
    }
    list(label = new_label,
         claims = matrix(as.logical(unlist(columns)), nrow(x), length(columns)),
         origin = origin,
         tests = if (length(tests)) do.call(rbind, tests))
}
