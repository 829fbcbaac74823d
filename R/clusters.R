# Clustering from random starts (Atkinson, Riani and Cerioli 2006, 2018;
# Atkinson and Riani 2007): tentative groups from the peaks of many searches
# from random starts, each confirmed by a search from inside it read with the
# outlier rule, and split where it holds groups that touch
# (R/clusters-split.R); units that no confirmed group or two of them claim
# stay unassigned.

# The rule's levels as it reads them: the trace's levels, then 1 - alpha.
cluster_levels <- function(alpha) c(trace_levels, 1 - alpha)

# Band a start's trajectory must leave at its peak to count: a search that
# has grown through a cluster takes its first unit from elsewhere, whose
# distance lies beyond the envelopes of one homogeneous sample.
peak_level <- 0.99

fs_clusters <- function(x, k = 200, m0 = NULL, share = 0.02, alpha = 0.01, level = 0.99,
                        split = TRUE, seed = NULL, cores = 1L, cluster = NULL,
                        na.action = na.fail) {
    call <- match.call()
    na.action <- check_na_action(na.action)
    x <- check_search_data(x, extra_rows = 2L, na.action = na.action)
    omitted_rows <- attr(x, "na.action")
    attr(x, "na.action") <- NULL
    n <- nrow(x)
    p <- ncol(x)
    k <- check_count(k, "k", min = 10L)
    m0 <- if (is.null(m0)) p + 1L else check_count(m0, "m0", min = p + 1L, max = n - 1L)
    if (!is.numeric(share) || length(share) != 1L || !is.finite(share) || share <= 0 ||
        share > 1)
        stop("'share' must be a number above 0 and at most 1 (the share of the k starts ",
             "that must reach a group)", call. = FALSE)
    alpha <- check_alpha(alpha)
    if (!is.numeric(level) || length(level) != 1L || !is.finite(level) || level <= 0.5 ||
        level >= 1)
        stop("'level' must be a number above 0.5 and below 1 (the level of the distance ",
             "within which a group claims a unit)", call. = FALSE)
    if (!is.logical(split) || length(split) != 1L || is.na(split))
        stop("'split' must be TRUE or FALSE (whether touching groups inside a confirmed group ",
             "are split)", call. = FALSE)
    safe <- to_safe_scale(x)
    rounds <- cluster_rounds(x, safe$x, k, m0, share, alpha, seed, cores, cluster)
    res <- cluster_result(x, safe$x, rounds$verdict, rounds$tentative, rounds$confirmed,
                          rounds$random, omitted_rows, level, alpha, split)
    res$call <- call
    res$k <- k
    res$share <- share
    res$alpha <- alpha
    res$level <- level
    res$split <- split
    res
}

# Rounds of random starts. The first searches all units; a search of
# several clusters peaks once, after the cluster it grew through first or
# after the union of the clusters it grew through (its largest fall), so a
# small cluster beside larger ones may be reached by no search as a peak.
# While the units no confirmed group claims number at least rest_min(p),
# the next round searches them alone from random starts; its tentative
# groups are confirmed by searches of all the units, so that a group of the
# remaining units must end where units of the other groups join, and all
# the confirmed groups are settled together. The rounds stop when one adds
# no group. Returns the first round's random starts, and the tentative
# groups (their units numbered among all the units), their confirmations
# and the verdict over all rounds.
cluster_rounds <- function(x, safe_x, k, m0, share, alpha, seed, cores, cluster) {
    n <- nrow(x)
    rest <- seq_len(n)
    tentative <- list(units = list(), m = integer(), starts = integer(), support = numeric(),
                      round = integer(), k = integer())
    confirmed <- list()
    random <- NULL
    for (round in 1:3) {
        k_round <- min(k, choose(length(rest), m0))
        # The remaining units of a later round may be data no search takes
        # (a column constant on them): the rounds end there.
        found <- tryCatch(
            fs_random_starts(x[rest, , drop = FALSE], k = k_round, m0 = m0,
                             seed = if (!is.null(seed)) seed + round - 1L, cores = cores,
                             cluster = cluster, keep = "peak"),
            error = function(e) if (round == 1L) stop(e) else NULL)
        if (is.null(found))
            break
        t <- tentative_groups(found, share)
        # No peak with support: the data are taken as one tentative group,
        # which the rule confirms whole or without its outliers.
        if (round == 1L && !length(t$units)) {
            t$units <- list(seq_len(n))
            t$m <- n
            t$starts <- 0L
            t$support <- 0
        }
        if (round == 1L) {
            random <- found
            first <- t
        }
        known <- length(confirmed)
        units <- lapply(t$units, function(u) rest[u])
        confirmed <- c(confirmed, lapply(units, confirm_group, x = safe_x, alpha = alpha))
        tentative$units <- c(tentative$units, units)
        tentative$m <- c(tentative$m, t$m)
        tentative$starts <- c(tentative$starts, t$starts)
        tentative$support <- c(tentative$support, t$support)
        tentative$round <- c(tentative$round, rep(round, length(units)))
        tentative$k <- c(tentative$k, rep(k_round, length(units)))
        verdict <- settle_groups(tentative, confirmed, n)
        if (!length(verdict$groups) || !any(verdict$groups > known))
            break
        claimed <- unique(unlist(lapply(confirmed[verdict$groups], `[[`, "units")))
        rest <- setdiff(seq_len(n), claimed)
        if (length(rest) < rest_min(ncol(x)))
            break
    }
    tentative[c("of", "counted", "kept")] <- first[c("of", "counted", "kept")]
    list(random = random, tentative = tentative, confirmed = confirmed, verdict = verdict)
}

# The fewest remaining units searched in a further round.
rest_min <- function(p) max(20L, 4L * (p + 1L))

# The starts that count toward a group: those whose trajectory rises to its
# peak (a peak at the first step sought, reached by falling distances, is
# the search still moving from its start) and lies above the peak_level
# envelope of the minimum distance there.
counting_starts <- function(random) {
    peak <- random$peak
    k <- length(peak)
    at <- match(peak, random$m)
    d <- random$nextDistance[cbind(at, seq_len(k))]
    before <- random$nextDistance[cbind(pmax(at - 1L, 1L), seq_len(k))]
    band <- envelope_at(random$n, random$p, ifelse(is.na(peak), random$m0 + 1L, peak),
                        peak_level)[, 1L]
    !is.na(peak) & !is.na(d) & !is.na(before) & d > before & d > band
}

# The tentative groups: the distinct subsets at the peaks of the starts that
# count, each with its support, the share of the k starts that reach it;
# only those with support at least 'share', and two starts at least (one
# start alone is rarely a cluster, whatever k). A list: units (1-based,
# sorted), m (the peak step), starts (count), support, the table of all
# groups at peaks with their counts, and by start its group, whether it
# counts, and which groups were kept.
tentative_groups <- function(random, share) {
    k <- ncol(random$nextDistance)
    table <- random$groups
    of <- attr(table, "of")[random$subsets$of[, 1L]]
    counted <- counting_starts(random)
    counts <- tabulate(of[counted], nbins = nrow(table))
    kept <- which(counts >= max(2, share * k))
    kept <- kept[order(-counts[kept], table$m[kept])]
    list(units = attr(table, "units")[kept], m = table$m[kept], starts = counts[kept],
         support = counts[kept] / k, all = data.frame(m = table$m, size = table$size,
                                                        starts = counts),
         of = of, counted = counted, kept = kept)
}

# The confirmation of a tentative group: a search of the whole data x (on
# the safe scale) from the half of the group's units nearest to its own fit,
# read with the outlier rule against the closed-form envelopes from its
# first step on. A search from inside a cluster of c units lies, up to m = c,
# within the envelopes for c units: the rule's superimposition finds c, and
# the subset at that step is the confirmed group. The closed form is read
# from the start because the start is no small subset far from the fit
# (where it fails) but half a cluster. Returns the units, the signal, the
# homogeneous size and the curve.
confirm_group <- function(units, x, alpha) {
    n <- nrow(x)
    p <- ncol(x)
    start <- group_core(x, units)
    m0 <- length(start)
    fit <- run_search(x, start, monitor = c("membership", "minOutside"))
    m <- seq.int(m0, n - 1L)
    d <- fit$minOutside
    d[!is.finite(d)] <- NA_real_
    read <- rule_reading(d, m, n, p, m0, alpha)
    inside <- fit$membership[, read$homogeneous - m0 + 1L] == 1L
    list(units = which(inside), start = start, signal = read$signal,
         homogeneous = read$homogeneous, m = m, d = d)
}

# The units of a group at which its confirmation starts: the half nearest
# to the group's mean under its covariance, at least p + 1 (the whole group
# when its fit is singular or it holds fewer than 2 (p + 1) units).
group_core <- function(x, units) {
    p <- ncol(x)
    size <- max(p + 1L, ceiling(length(units) / 2))
    if (length(units) <= size)
        return(as.integer(units))
    g <- x[units, , drop = FALSE]
    S <- stats::cov(g)
    if (!(rcond(S) > 1e-10))
        return(as.integer(units))
    d <- stats::mahalanobis(g, colMeans(g), S)
    sort(as.integer(units[order(d)[seq_len(size)]]))
}

# The outlier rule's two stages on the minimum distances d at the steps m of
# a search of n units from m0, read from m0 against the closed form: the
# signal, then the superimposition of the envelopes for n* = signal - 1,
# signal, ...: the first n* for which one of d(n* - 3), d(n* - 2), d(n* - 1)
# leaves its 1 - alpha envelope leaves n* - 1 units homogeneous. Unlike the
# rule on a whole sample, which below the half-sample size reads d(n* - 1)
# alone at 1 - alpha / 100 (there a spike of the first steps would declare
# most units outlying), every n* is read so: a cluster smaller than half the
# data ends where its first outside unit joins, and that distance, for a
# cluster as close as the faithful data's short eruptions, lies between the
# two levels. The homogeneous size is n when there is no signal or none is
# confirmed.
rule_reading <- function(d, m, n, p, m0, alpha) {
    levels <- cluster_levels(alpha)
    sides <- envelope_sides(d, n, p, m, levels)
    signal_sides <- sides[, 3:length(levels), drop = FALSE]
    conds <- signal_conditions(function(level) {
        j <- band_column(level)
        matrix(!is.na(signal_sides[, j]) & signal_sides[, j] > 0)
    }, m, n)
    hit <- which(conds$any[, 1L])
    if (!length(hit) || length(d) < 2L)
        return(list(signal = NA_integer_, homogeneous = n))
    signal <- m[hit[1L]]
    for (n_star in superimposition_sizes(signal - 1L, m0, n)) {
        last <- seq.int(max(m0, n_star - 3L), n_star - 1L)
        if (any(d[last - m0 + 1L] > envelope_at(n_star, p, last, 1 - alpha)[, 1L],
                na.rm = TRUE))
            return(list(signal = signal, homogeneous = max(m0, n_star - 1L)))
    }
    list(signal = signal, homogeneous = n)
}

# Confirmed groups settled into one: those that share group_overlap of
# their units (|A n B| / |A u B|) are one group (the first, with their
# support summed). A group that holds (group_overlap of each of) others is
# their union, and is dropped, where two or more of them that are nearly
# disjoint cover group_overlap of it, or where two such have each at least
# its support (no more searches peak after a union of clusters than after
# each cluster, and a third cluster may be found in a later round). Else
# it absorbs them: groups confirmed short inside a larger one that more
# searches reach, as searches from a few units of a small sample can be.
# Groups are taken largest first. Returns, for each tentative group, the
# confirmed group it became (0 if dropped), and the groups: units,
# support, starts.
settle_groups <- function(tentative, confirmed, n) {
    g <- length(confirmed)
    units <- lapply(confirmed, `[[`, "units")
    size <- lengths(units)
    member <- vapply(units, function(u) seq_len(n) %in% u, logical(n))
    member <- matrix(member, n, g)
    common <- crossprod(member * 1, member * 1)
    into <- seq_len(g)
    fate <- rep("kept", g)
    # the same group, found twice
    for (a in seq_len(g)) for (b in seq_len(a - 1L)) {
        if (into[b] != b || into[a] != a)
            next
        if (common[a, b] >= group_overlap * (size[a] + size[b] - common[a, b])) {
            into[a] <- b
            fate[a] <- paste0("same as T", b)
        }
    }
    alive <- which(into == seq_len(g))
    # nested groups, largest first
    for (b in alive[order(-size[alive])]) {
        if (into[b] != b)
            next
        held <- setdiff(which(into == seq_len(g) & size < size[b] &
                              common[, b] >= group_overlap * size), b)
        starts <- vapply(seq_len(g), function(a) sum(tentative$starts[into == a]), 0)
        parts <- disjoint_parts(held, size, common)
        covered <- sum(member[, b] & rowSums(member[, parts, drop = FALSE]) > 0L)
        second <- sort(starts[parts], decreasing = TRUE)[2L]
        if (length(parts) >= 2L && (covered >= group_overlap * size[b] || starts[b] <= second)) {
            into[b] <- 0L
            fate[b] <- paste0("union of T", paste(sort(parts), collapse = ", T"))
        } else if (length(held)) {
            into[held] <- b
            fate[held] <- paste0("inside T", b)
        }
    }
    # follow merges to their end
    for (a in seq_len(g)) {
        while (into[a] != 0L && into[into[a]] != into[a])
            into[a] <- into[into[a]]
    }
    groups <- which(into == seq_len(g))
    # A group's support: the largest share of one round's starts that reach
    # it (a start reaches one group at its peak).
    support <- vapply(groups, function(b) {
        max(tapply(tentative$starts[into == b], tentative$round[into == b], sum) /
            tapply(tentative$k[into == b], tentative$round[into == b], `[`, 1L))
    }, 0)
    list(into = into, fate = fate, groups = groups, support = support,
         starts = vapply(groups, function(b) sum(tentative$starts[into == b]), 0))
}

# Among the groups 'held', taken largest first, those that share at most
# 1 - group_overlap of the smaller one's units with every one taken.
disjoint_parts <- function(held, size, common) {
    parts <- integer()
    for (a in held[order(-size[held])]) {
        if (all(common[a, parts] <= (1 - group_overlap) * pmin(size[a], size[parts])))
            parts <- c(parts, a)
    }
    parts
}

# The clustering: labels (0 unassigned) by unit from the groups' claims
# (distance_claims()), the groups by decreasing size, with centre,
# covariance and size of the units labelled.
cluster_result <- function(x, safe_x, verdict, tentative, confirmed, random, omitted_rows,
                           level, alpha, split) {
    n <- nrow(x)
    p <- ncol(x)
    k <- ncol(random$nextDistance)
    groups <- verdict$groups
    claims <- matrix(vapply(groups, function(b) seq_len(n) %in% confirmed[[b]]$units,
                            logical(n)), n, length(groups))
    claims <- distance_claims(safe_x, claims, level)
    one <- rowSums(claims) == 1L
    label <- integer(n)
    label[one] <- max.col(claims[one, , drop = FALSE], ties.method = "first")
    # groups too small for a covariance once the shared units are out are
    # dropped, their units unassigned
    sizes <- tabulate(label, nbins = length(groups))
    viable <- sizes > p
    label[label > 0L & !viable[pmax(label, 1L)]] <- 0L
    relabel <- integer(length(viable))
    relabel[viable] <- seq_len(sum(viable))
    label[label > 0L] <- relabel[label[label > 0L]]
    claims <- claims[, viable, drop = FALSE]
    groups <- groups[viable]
    starts <- verdict$starts[viable]
    support <- verdict$support[viable]
    # touching groups inside a confirmed one
    parted <- split_groups(safe_x, label, claims, alpha, level, split)
    label <- parted$label
    claims <- parted$claims
    origin <- parted$origin
    groups <- groups[origin]
    starts <- starts[origin]
    support <- support[origin]
    sizes <- tabulate(label, nbins = length(origin))
    ranked <- order(-sizes, -starts)
    relabel <- integer(length(ranked))
    relabel[ranked] <- seq_along(ranked)
    label[label > 0L] <- relabel[label[label > 0L]]
    groups <- groups[ranked]
    starts <- starts[ranked]
    support <- support[ranked]
    # families: the confirmed groups as numbered by their largest part
    families <- unique(origin[ranked])
    splits <- parted$tests
    if (!is.null(splits)) {
        splits$group <- match(splits$group, families)
        splits <- splits[order(splits$group), , drop = FALSE]
        rownames(splits) <- NULL
    }
    origin <- match(origin[ranked], families)
    g <- length(groups)
    names_g <- if (g) paste0("G", seq_len(g)) else character()
    vars <- colnames(x)
    centres <- matrix(NA_real_, g, p, dimnames = list(names_g, vars))
    covariances <- array(NA_real_, c(p, p, g), list(vars, vars, names_g))
    for (j in seq_len(g)) {
        u <- x[label == j, , drop = FALSE]
        centres[j, ] <- colMeans(u)
        covariances[, , j] <- stats::cov(u)
    }
    claims <- claims[, ranked, drop = FALSE]
    dimnames(claims) <- list(rownames(x), names_g)
    shared <- rowSums(claims) >= 2L
    table <- data.frame(group = names_g, size = tabulate(label, nbins = g),
                        confirmed = vapply(groups, function(b) length(confirmed[[b]]$units), 0L),
                        starts = as.integer(starts), support = support, family = origin,
                        stringsAsFactors = FALSE)
    tentative_table <- data.frame(
        tentative = paste0("T", seq_along(confirmed)), round = tentative$round, m = tentative$m,
        size = lengths(tentative$units), starts = tentative$starts, support = tentative$support,
        signal = vapply(confirmed, `[[`, 0L, "signal"),
        confirmed = vapply(confirmed, function(cf) length(cf$units), 0L),
        fate = ifelse(verdict$into == 0L, verdict$fate,
                      ifelse(verdict$fate == "kept",
                             vapply(seq_along(confirmed), function(b) {
                                 if (any(groups == b)) paste(names_g[groups == b], collapse = ", ")
                                 else NA_character_
                             }, ""), verdict$fate)),
        stringsAsFactors = FALSE)
    tentative_table$fate[is.na(tentative_table$fate)] <- "too few units alone"
    rows <- input_rows(n, omitted_rows)
    labels <- rep(NA_integer_, n + length(omitted_rows))
    labels[rows] <- label
    names(labels)[rows] <- rownames(x)
    names(labels)[omitted_rows] <- names(omitted_rows)
    start_group <- start_labels(tentative, verdict, groups, k)
    start_group <- start_parts(start_group, tentative, random, label, origin)
    structure(list(labels = labels, groups = table, centres = centres,
                   covariances = covariances,
                   units = lapply(stats::setNames(seq_len(g), names_g),
                                  function(j) rows[label == j]),
                   unassigned = rows[label == 0L], shared = rows[shared & label == 0L],
                   claims = claims, tentative = tentative_table, splits = splits,
                   confirmations = confirmed[groups],
                   start_group = start_group, random = random, data = x, n = n, p = p,
                   rows = rows, na.action = omitted_rows),
              class = "fs_clusters")
}

# The claims of the confirmed groups (an n x g logical matrix, column b the
# units the confirmation of group b holds) read again from their fits: each
# group is fitted on the units its confirmation alone holds, and claims the
# units whose squared Mahalanobis distance to that fit lies within the
# 'level' quantile of the distance of a unit from outside a normal sample of
# that size (distance_cutoff()). A confirming search stops where units of
# the other groups or outliers join, but its last steps may still take
# outliers near the group, or units of a group it touches; the fit's cut-off
# leaves them out. The fits are read once (refitting them on the units
# within their cut-offs until the claims hold still changes few units). A
# group with too few units of its own for a fit keeps its claims.
distance_claims <- function(x, claims, level) {
    p <- ncol(x)
    alone <- claims & rowSums(claims) == 1L
    for (b in seq_len(ncol(claims))) {
        own <- which(alone[, b])
        if (length(own) <= p + 1L)
            next
        within <- within_cutoff(x, own, level)
        if (!is.null(within))
            claims[, b] <- within
    }
    claims
}

# The final group of each start (0: its peak reaches no group kept).
start_labels <- function(tentative, verdict, groups, k) {
    g <- integer(k)
    tent <- match(tentative$of, tentative$kept)
    ok <- !is.na(tent) & tentative$counted
    final <- verdict$into[tent[ok]]
    g[ok] <- match(final, groups, nomatch = 0L)
    g
}

# Starts that reach a confirmed group split in parts go to whichever of
# them holds most of the units of their subset at the peak.
start_parts <- function(start_group, tentative, random, label, origin) {
    split_family <- origin %in% origin[duplicated(origin)]
    at <- which(start_group > 0L & split_family[pmax(start_group, 1L)])
    peak_units <- attr(random$groups, "units")
    for (i in at) {
        parts <- which(origin == origin[start_group[i]])
        held <- tabulate(label[peak_units[[tentative$of[i]]]], nbins = length(origin))[parts]
        start_group[i] <- parts[which.max(held)]
    }
    start_group
}
