# Printing, summaries and the long form of a clustering from random starts.

print.fs_clusters <- function(x, ...) {
    g <- nrow(x$groups)
    cat("Clustering from ", x$k, " random starts: ", x$n, " units, ", plural(x$p, "variable"),
        "\n", sep = "")
    cat(plural(g, "group"), " confirmed, ", plural(length(x$unassigned), "unit"), " unassigned",
        if (length(x$shared)) paste0(" (", length(x$shared), " claimed by two groups)"), "\n",
        sep = "")
    if (g) {
        shown <- x$groups
        shown$support <- format_level(signif(shown$support, 3))
        print(shown, row.names = FALSE)
    }
    cat(strwrap(paste0("Tentative groups reached by at least ", format_level(x$share),
                       " of the starts (", max(2, ceiling(x$share * x$k)), " of ", x$k,
                       "); each confirmed by a search from inside it read with ",
                       "the outlier rule at alpha = ", x$alpha, " (summary() lists them); ",
                       "each group claims the units within the ", format_level(x$level),
                       " cut-off of its fit")),
        sep = "\n")
    if (length(x$na.action))
        cat(strwrap(paste0("Left out for missing values: ", plural(length(x$na.action), "row"),
                           " (", format_rows(names(x$na.action)), "), label NA")), sep = "\n")
    invisible(x)
}

summary.fs_clusters <- function(object, ...) {
    groups <- object$groups
    groups <- cbind(groups[c("group", "size", "confirmed")],
                    claimed = as.integer(colSums(object$claims)),
                    groups[c("starts", "support")])
    structure(list(k = object$k, n = object$n, p = object$p, share = object$share,
                   alpha = object$alpha, level = object$level, groups = groups,
                   centres = object$centres, tentative = object$tentative,
                   unassigned = object$unassigned,
                   shared = object$shared,
                   na.action = object$na.action),
              class = "summary.fs_clusters")
}

print.summary.fs_clusters <- function(x, ...) {
    cat("Clustering from ", x$k, " random starts: ", x$n, " units, ", plural(x$p, "variable"),
        "\n\n", sep = "")
    cat(strwrap(paste0("Tentative groups (support: the share of a round's starts whose ",
                       "trajectory rises to a peak above the ", format_level(peak_level),
                       " envelope with the group as subset; kept from ", format_level(x$share),
                       " on):")), sep = "\n")
    tentative <- x$tentative
    tentative$support <- format_level(signif(tentative$support, 3))
    print(tentative, row.names = FALSE)
    cat(strwrap(paste0("signal: first step of the confirming search beyond the rule's bands ",
                       "(NA: none); confirmed: its homogeneous part. Round 2 and later search ",
                       "the units no group claimed.")), sep = "\n")
    cat("\n")
    cat(strwrap(paste0("Groups (size: units labelled; confirmed: units its confirming search ",
                       "holds; claimed: units within the ", format_level(x$level),
                       " cut-off of its fit):")), sep = "\n")
    if (nrow(x$groups)) {
        shown <- x$groups
        shown$support <- format_level(signif(shown$support, 3))
        print(shown, row.names = FALSE)
        cat("\nCentres:\n")
        print(x$centres, digits = 4)
    } else {
        cat("none\n")
    }
    cat("\nUnassigned: ", plural(length(x$unassigned), "unit"),
        if (length(x$shared)) paste0(", of them ", length(x$shared), " claimed by two groups"),
        if (length(x$unassigned)) paste0(" (rows ", format_rows(x$unassigned), ")"), "\n",
        sep = "")
    invisible(x)
}

# One row per row of the data given to fs_clusters(): its number, name and
# label (0 unassigned, NA left out for missing values) and the group's name.
as.data.frame.fs_clusters <- function(x, row.names = NULL, optional = FALSE, ...) {
    label <- unname(x$labels)
    group <- ifelse(is.na(label), NA_character_,
                    ifelse(label == 0L, "unassigned", paste0("G", label)))
    data.frame(unit = seq_along(label), name = names(x$labels), label = label, group = group,
               row.names = row.names, stringsAsFactors = FALSE)
}
