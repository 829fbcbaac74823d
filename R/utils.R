# Small helpers shared by the R layer.

# A seed fixed by the text of a key, the same in every session.
key_seed <- function(key) {
    codes <- utf8ToInt(key)
    as.integer(sum(codes * seq_along(codes)) %% .Machine$integer.max)
}

# Evaluates 'expr' with the RNG seeded by 'seed' (when not NULL), leaving the
# caller's random number stream as it was. 'seed' is NULL or an integer.
with_seed <- function(seed, expr) {
    if (is.null(seed))
        return(expr)
    stopifnot(is.integer(seed), length(seed) == 1L)
    # R's default generators whatever the caller has chosen: a seed gives the
    # same numbers (and the disk cache the same series) in every session.
    # The caller's kinds go back first, then their stream.
    kinds <- RNGkind()
    on.exit(RNGkind(kinds[1L], kinds[2L], kinds[3L]))
    if (exists(".Random.seed", envir = globalenv(), inherits = FALSE)) {
        saved <- get(".Random.seed", envir = globalenv(), inherits = FALSE)
        on.exit(assign(".Random.seed", saved, envir = globalenv()), add = TRUE)
    } else {
        on.exit(rm(".Random.seed", envir = globalenv()), add = TRUE)
    }
    set.seed(seed, kind = "Mersenne-Twister", normal.kind = "Inversion",
             sample.kind = "Rejection")
    expr
}

# A size in bytes for people: "48 MB".
format_bytes <- function(bytes) {
    units <- c("bytes", "kB", "MB", "GB", "TB")
    k <- max(0, min(length(units) - 1, floor(log(max(bytes, 1), 1000))))
    paste(signif(bytes / 1000^k, 3), units[k + 1])
}

# Probabilities as percentages for column names: "99.9%".
format_level <- function(levels) {
    paste0(format(100 * levels, trim = TRUE, drop0trailing = TRUE), "%")
}

# "1 variable", "3 variables".
plural <- function(k, word) paste(k, if (k == 1) word else paste0(word, "s"))

# Names separated by commas and wrapped between names only, each line
# indented; names holding a comma, a quote or space at either end are
# quoted so that every name reads whole. Beyond the first 'max' names, a
# line counts the others.
wrap_names <- function(names, indent = 2L, width = getOption("width"), max = Inf) {
    if (!length(names))
        return(character())
    if (length(names) > max) {
        more <- length(names) - max
        return(c(wrap_names(names[seq_len(max)], indent, width),
                 paste0(strrep(" ", indent), "... and ", more, " more (the first ", max,
                        " shown)")))
    }
    odd <- grepl(",|\"|^\\s|\\s$", names) | !nzchar(names)
    names[odd] <- encodeString(names[odd], quote = "\"")
    items <- paste0(names, c(rep(",", length(names) - 1L), ""))
    lines <- character()
    line <- ""
    for (item in items) {
        if (nzchar(line) && nchar(line) + 1L + nchar(item) > width - indent) {
            lines <- c(lines, line)
            line <- item
        } else {
            line <- if (nzchar(line)) paste(line, item) else item
        }
    }
    paste0(strrep(" ", indent), c(lines, line))
}

# Sets the device to ask before each new plot when 'ask' says so (by
# default when several plots go to an interactive device); returns the
# graphical parameter to restore, or NULL when nothing was set.
ask_between_plots <- function(ask, count) {
    if (is.null(ask))
        ask <- count > 1L && grDevices::dev.interactive()
    if (ask) graphics::par(ask = TRUE)
}

# Column of the packed T x p (p + 1) / 2 covariances of run_search() that
# holds element (i, j) of S, as a p x p matrix: j' (j' + 1) / 2 + i' + 1 for
# i' = min(i, j) - 1, j' = max(i, j) - 1.
packed_index <- function(p) {
    lo <- pmin(row(diag(p)), col(diag(p))) - 1L
    hi <- pmax(row(diag(p)), col(diag(p))) - 1L
    (hi * (hi + 1L)) %/% 2L + lo + 1L
}

# The packed covariances as p x p x T.
unpack_covariances <- function(packed, p) {
    array(t(packed)[packed_index(p), ], c(p, p, nrow(packed)))
}

# "a", "a and b", "a, b and c".
paste_and <- function(words) {
    k <- length(words)
    if (k <= 1L) return(paste(words))
    paste(paste(words[-k], collapse = ", "), "and", words[k])
}
