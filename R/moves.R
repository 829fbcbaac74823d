# The subsets of a search kept as the units that enter and leave them: 4
# bytes a change, where the membership takes 4 n bytes a step (n = 10^6:
# some megabytes against 4 TB). Any step's subset is rebuilt from them in
# O(n).

# The moves of the updating engine as a data frame: the subset size m at
# which each move has happened, the unit (1-based) and whether it entered;
# 'values' are signed units (+ entering, - leaving), 'counts' how many
# moves lead from each step to the next, 'first' the size of the subset
# after the first step's moves.
subset_moves <- function(values, counts, first) {
    m <- seq.int(first, length.out = length(counts))
    data.frame(m = rep.int(m, counts), unit = abs(values), entered = values > 0L)
}

# The subsets of the search 'search' (with its start and moves) at the
# subset sizes 'm', as an n x length(m) logical matrix with columns by m.
subsets_from_moves <- function(search, m) {
    n <- search$n
    moves <- search$moves
    inside <- seq_len(n) %in% search$start
    at <- sort(unique(m))
    done <- 0L
    out <- matrix(FALSE, n, length(at), dimnames = list(rownames(search$data), at))
    for (k in seq_along(at)) {
        upto <- findInterval(at[k], moves$m)
        if (upto > done) {
            rows <- seq.int(done + 1L, upto)
            # A unit's last move in the run decides where it is.
            last <- rows[!duplicated(moves$unit[rows], fromLast = TRUE)]
            inside[moves$unit[last]] <- moves$entered[last]
            done <- upto
        }
        out[, k] <- inside
    }
    out[, match(m, at), drop = FALSE]
}

# The subset sizes at which subsets are returned by default: every step up
# to n = 5000, above it every 100th subset size, the first and last, and
# the five steps either side of the signal (NA: none).
default_subset_steps <- function(n, m, signal = NA) {
    if (n <= 5000L)
        return(m)
    keep <- m %% 100L == 0L | m == m[1L] | m == m[length(m)]
    if (!is.na(signal))
        keep <- keep | abs(m - signal) <= 5L
    m[keep]
}
