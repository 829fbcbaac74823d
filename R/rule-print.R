# Printing the outlier rule's result and its trace.

# The declared units named in print; beyond them a count (a search of 10^5
# units may declare thousands).
printed_outliers <- 100L

# 'notes': whether to say which steps had singular fits and which rows were
# left out for missing values (a search's own print says it already);
# 'details': whether to show the trace's table. The doubts of x$notes are
# always shown, beside the declared units.
print.fs_outliers <- function(x, header = TRUE, notes = header, details = header, ...) {
    if (header)
        cat("Forward search outlier detection (alpha = ", x$alpha, ")\n", sep = "")
    if (notes && !is.null(x$singular))
        cat(strwrap(paste0("Singular fits at m = ", format_steps(x$singular$m),
                           ": their minimum distances outside are NA and give no signal")),
            sep = "\n")
    doubts <- x$notes[names(x$notes) != "unconfirmed"]
    if (is.na(x$signal)) {
        cat("No signal: no outliers among the", x$n, "units\n")
    } else if (!length(x$units)) {
        if (!"unconfirmed" %in% names(x$notes))
            cat("Signal at m = ", x$signal, ", not confirmed: no outliers\n", sep = "")
        else cat(strwrap(x$notes["unconfirmed"], exdent = 2), sep = "\n")
    } else {
        added <- length(x$trace$final$added)
        cat("Signal at m = ", x$signal, "; ",
            if (x$homogeneous < x$n) paste0(x$homogeneous, " units homogeneous, ")
            else "not confirmed by superimposition, ",
            length(x$units), if (length(doubts)) " declared outlying" else " outlying",
            if (added) paste0(" (", added, " by the final test)"),
            if (length(doubts)) ", with doubts:" else ":", "\n", sep = "")
        cat(wrap_names(x$names, max = printed_outliers), sep = "\n")
        print_notes(unit_numbering_note(x))
    }
    print_notes(doubts)
    if (notes && length(x$na.action))
        print_notes(paste0("Left out for missing values: ", plural(length(x$na.action), "row"),
                           " (", format_rows(names(x$na.action)), ")."))
    caveats <- describe_caveats(x$unjudged, x$split_ties, x$index, x$unit_names)
    if (length(caveats))
        cat(strwrap(caveats, exdent = 2), sep = "\n")
    # The start's choice is said by the search's print and summary, which
    # print this without its header or notes.
    if (!is.null(x$trace))
        print_trace(x$trace, x$alpha, details, start = header && notes)
    invisible(x)
}

# Notes, each a paragraph wrapped to the width.
print_notes <- function(notes) {
    for (note in notes[!is.na(notes)])
        cat(strwrap(paste("Note:", note), exdent = 2), sep = "\n")
}

# Where the declared units' names are not their numbers: which is which,
# once, with the numbers held in $units (rows of the data) and $index
# (among the units searched, where rows were left out).
unit_numbering_note <- function(x) {
    if (identical(x$names, as.character(x$units)) && identical(x$units, x$index))
        return(NULL)
    numbers <- function(u) paste0(paste(utils::head(u, 5L), collapse = ", "),
                                  if (length(u) > 5L) ", ...")
    paste0("units are listed by row name; $units holds their row numbers in the data (",
           numbers(x$units), ")",
           if (!identical(x$units, x$index))
               paste0(", $index their numbers among the units searched (", numbers(x$index), ")"),
           "; plots take them by name, as highlight = ", quoted_names(utils::head(x$names, 2L)),
           ".")
}

# Every row of the data given to fs_search(): its number, its name and
# whether it is outlying (NA for the rows left out for missing values).
as.data.frame.fs_outliers <- function(x, row.names = NULL, optional = FALSE, ...) {
    rows <- if (!is.null(x$rows)) x$rows else seq_len(x$n)
    total <- x$n + length(x$na.action)
    name <- character(total)
    name[rows] <- x$unit_names
    name[x$na.action] <- names(x$na.action)
    outlying <- rep(NA, total)
    outlying[rows] <- seq_len(x$n) %in% x$index
    data.frame(unit = seq_len(total), name = name, outlying = outlying,
               row.names = row.names, stringsAsFactors = FALSE)
}

summary.fs_outliers <- function(object, ...) object

# The trace block: the bands read, the decision, and the exceedance table
# of the bands as read (its 'band' column says which carry the factor k).
print_trace <- function(tr, alpha, details, start = TRUE) {
    bands <- switch(tr$method,
        exact = "closed-form envelopes",
        simulation = paste0("envelopes simulated from ", tr$nsim, " searches",
                            if (identical(tr$engine, "update")) " of the updating engine",
                            ", signal bands x ", format_factor(tr$k)),
        given = paste0("the given envelope (", tr$detail, ")"))
    lines <- c(paste0("Read from m = ", tr$first, " against ", bands,
                      if (identical(tr$method, "exact") && !is.null(tr$detail))
                          paste0(" (", tr$detail, ")"), "."),
               if (start && !is.null(tr$start_choice))
                   paste0("Start: ", describe_start_choice(tr$start_choice), "."))
    if (!is.null(tr$condition)) {
        v <- tr$validation
        lines <- c(lines, paste0("Signal: ", tr$condition_text, "; levels exceeded there: ",
                                 if (length(tr$exceeded)) paste(tr$exceeded, collapse = ", ")
                                 else "none", "."))
        lines <- c(lines, if (v$n_star <= tr$n)
            paste0("Superimposition stopped at n* = ", v$n_star, ": d(", v$m, ") = ",
                   format(v$d, digits = 4), " above the ", format_level(v$level),
                   " envelope for n* (", format(v$band, digits = 4), ")",
                   if (v$level != 1 - alpha)
                       ", read at the last step alone below the half-sample size", ".")
        else paste0("Superimposition reached n* = ", tr$n, " without leaving the ",
                    format_level(1 - alpha), " envelopes (",
                    format_level(1 - alpha / 100), " below the half-sample size ",
                    half_sample(tr$n, tr$p), "): signal not confirmed."))
    }
    f <- tr$final
    if (!is.null(f))
        lines <- c(lines, paste0(
            "Final test: from the subset of m = ", f$m, ", ", f$kept, " units kept below its ",
            format_level(final_keep_level), " cut-off; every unit against their fit at the ",
            "Sidak level ", format(f$level, digits = 3), ": distance above ",
            format(f$cutoffs[["inside"]], digits = 4), " (kept units, scaled Beta) or ",
            format(f$cutoffs[["outside"]], digits = 4), " (the others, scaled F); ",
            length(f$units), " declared, ", length(f$added), " of them in the homogeneous part."))
    cat(strwrap(lines, exdent = 2), sep = "\n")
    if (details) {
        cat("Steps beyond the bands as read (m >= ", tr$first, "):\n", sep = "")
        print(tr$exceedances, row.names = FALSE)
    }
}
