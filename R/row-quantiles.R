# Sample quantiles of type 8 (median-unbiased, Hyndman and Fan 1996) of every
# row of a matrix, as stats::quantile(v, probs, type = 8) gives them for the
# row's values v without its NAs, to the last bit: the same positions, the
# same weights and the same interpolation, from one sort of the whole
# matrix instead of one call per row.

# The rows of S each in increasing order, NAs last ('values'), with the
# column each value comes from ('columns') and each row's number of values
# ('count').
sort_rows <- function(S) {
    o <- order(row(S), S, na.last = TRUE)
    values <- matrix(S[o], nrow(S), byrow = TRUE)
    list(values = values, columns = matrix(col(S)[o], nrow(S), byrow = TRUE),
         count = rowSums(!is.na(values)))
}

# sort_rows(S[, keep]) from sorted = sort_rows(S), 'keep' a logical vector
# over the columns of S: dropping columns leaves the others in order. The
# columns only where 'columns' is TRUE.
keep_columns <- function(sorted, keep, columns = TRUE) {
    rows <- nrow(sorted$values)
    kept <- t(matrix(keep[sorted$columns], rows))
    values <- matrix(t(sorted$values)[kept], rows, byrow = TRUE)
    list(values = values,
         columns = if (columns)
             matrix(cumsum(keep)[t(sorted$columns)[kept]], rows, byrow = TRUE),
         count = rowSums(!is.na(values)))
}

# The quantiles at 'probs' of each row of S, or of the rows already sorted
# when 'sorted' (sort_rows(S)) is given: a rows x length(probs) matrix; NA
# in the rows with fewer than 'least' values.
row_quantiles <- function(S, probs, least = 2L, sorted = sort_rows(S)) {
    values <- sorted$values
    rows <- nrow(values)
    count <- sorted$count
    a <- b <- 1 / 3
    fuzz <- 4 * .Machine$double.eps
    probs <- pmax(0, pmin(1, probs))
    out <- vapply(probs, function(prob) {
        nppm <- a + prob * (count + 1 - a - b)
        j <- floor(nppm + fuzz)
        h <- nppm - j
        h[abs(h) < fuzz] <- 0
        # quantile() pads the sorted values x as c(x[1], x[1], x, x[n], x[n])
        # and reads positions j + 2 and j + 3
        lo <- values[cbind(seq_len(rows), pmin(pmax(j, 1), pmax(count, 1)))]
        hi <- values[cbind(seq_len(rows), pmin(pmax(j + 1, 1), pmax(count, 1)))]
        qs <- lo
        qs[h == 1] <- hi[h == 1]
        other <- which((0 < h) & (h < 1) & (lo != hi))
        qs[other] <- ((1 - h) * lo + h * hi)[other]
        qs[count < least] <- NA_real_
        qs
    }, numeric(rows))
    matrix(out, rows)
}
