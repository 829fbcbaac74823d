# Printing the outlier rule's result and its trace.

# 'notes': whether to say which steps had singular fits (a search's own
# print says it already); 'details': whether to show the trace's table.
print.fs_outliers <- function(x, header = TRUE, notes = header, details = header, ...) {
    if (header)
        cat("Forward search outlier detection (alpha = ", x$alpha, ")\n", sep = "")
    if (notes && !is.null(x$singular))
        cat(strwrap(paste0("Singular fits at m = ", format_steps(x$singular$m),
                           ": their minimum distances outside are NA and give no signal")),
            sep = "\n")
    if (is.na(x$signal)) {
        cat("No signal: no outliers among the", x$n, "units\n")
    } else if (!length(x$units)) {
        cat("Signal at m = ", x$signal, ", not confirmed: no outliers\n", sep = "")
    } else {
        cat("Signal at m = ", x$signal, "; ", x$homogeneous, " units homogeneous, ",
            length(x$units), " outlying:\n", sep = "")
        cat(wrap_names(x$names), sep = "\n")
    }
    caveats <- describe_caveats(x$unjudged, x$split_ties, x$units, x$unit_names)
    if (length(caveats))
        cat(strwrap(caveats, exdent = 2), sep = "\n")
    if (!is.null(x$trace))
        print_trace(x$trace, x$alpha, details)
    invisible(x)
}

# Every unit with its name and whether it is outlying.
as.data.frame.fs_outliers <- function(x, row.names = NULL, optional = FALSE, ...) {
    data.frame(unit = seq_len(x$n), name = x$unit_names, outlying = seq_len(x$n) %in% x$units,
               row.names = row.names, stringsAsFactors = FALSE)
}

summary.fs_outliers <- function(object, ...) object

# The trace block: the bands read, the decision, and the exceedance table.
print_trace <- function(tr, alpha, details) {
    bands <- switch(tr$method,
        exact = "closed-form envelopes",
        simulation = paste0("envelopes simulated from ", tr$nsim, " searches, signal bands x ",
                            format(tr$k, digits = 3)),
        given = paste0("the given envelope (", tr$detail, ")"))
    lines <- paste0("Read from m = ", tr$first, " against ", bands, ".")
    if (!is.null(tr$condition)) {
        v <- tr$validation
        lines <- c(lines, paste0("Signal: ", tr$condition_text, "; levels exceeded there: ",
                                 if (length(tr$exceeded)) paste(tr$exceeded, collapse = ", ")
                                 else "none", "."))
        lines <- c(lines, if (v$n_star <= tr$n)
            paste0("Superimposition stopped at n* = ", v$n_star, ": d(", v$m, ") = ",
                   format(v$d, digits = 4), " above the ", format_level(1 - alpha),
                   " envelope for n* (", format(v$band, digits = 4), ").")
        else paste0("Superimposition reached n* = ", tr$n, " without leaving the ",
                    format_level(1 - alpha), " envelopes: signal not confirmed."))
    }
    cat(strwrap(lines, exdent = 2), sep = "\n")
    if (details) {
        cat("Steps beyond the bands (m >= ", tr$first, "):\n", sep = "")
        print(tr$exceedances, row.names = FALSE)
    }
}
