# Printing, summaries and the long form of a clustering from random starts.

print.fs_clusters <- function(x, ...) {
    g <- nrow(x$groups)
    cat("Clustering from ", x$k, " random starts: ", x$n, " units, ", plural(x$p, "variable"),
        "\n", sep = "")
    families <- length(unique(x$groups$family))
    cat(plural(g, "group"),
        if (families < g) paste0(" from ", plural(families, "confirmed group"), ", ")
        else " confirmed, ",
        plural(length(x$unassigned), "unit"), " unassigned",
        if (length(x$shared)) paste0(" (", length(x$shared), " claimed by two groups)"), "\n",
        sep = "")
    if (g) {
        shown <- family_shown(x$groups)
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
    split_lines(x)
    if (length(x$na.action))
        cat(strwrap(paste0("Left out for missing values: ", plural(length(x$na.action), "row"),
                           " (", format_rows(names(x$na.action)), "), label NA")), sep = "\n")
    invisible(x)
}

summary.fs_clusters <- function(object, ...) {
    groups <- object$groups
    groups <- cbind(groups[c("group", "size", "confirmed")],
                    claimed = as.integer(colSums(object$claims)),
                    groups[c("starts", "support", "family")])
    structure(list(k = object$k, n = object$n, p = object$p, share = object$share,
                   alpha = object$alpha, level = object$level, groups = groups,
                   centres = object$centres, tentative = object$tentative,
                   unassigned = object$unassigned,
                   shared = object$shared, splits = object$splits,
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
        shown <- family_shown(x$groups)
        shown$support <- format_level(signif(shown$support, 3))
        print(shown, row.names = FALSE)
        cat("\nCentres:\n")
        print(x$centres, digits = 4)
    } else {
        cat("none\n")
    }
    if (!is.null(x$splits)) {
        cat("\n")
        cat(strwrap(paste0("Splits tried inside the confirmed groups (family: the confirmed ",
                           "group; lambda: det(W) / det(T) of the two parts; p.value: the share ",
                           "of ", split_nsim, " normal samples of their size split as ",
                           "markedly; kept below alpha = ", x$alpha, "):")), sep = "\n")
        shown <- x$splits
        names(shown)[names(shown) == "group"] <- "family"
        shown$lambda <- signif(shown$lambda, 3)
        shown$p.value <- signif(shown$p.value, 3)
        print(shown, row.names = FALSE)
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

# The groups table as shown: the family column only where a confirmed group
# was split.
family_shown <- function(groups) {
    if (!anyDuplicated(groups$family))
        groups$family <- NULL
    groups
}

# The lines that name the groups split from one confirmed group.
split_lines <- function(x) {
    families <- split(x$groups$group, x$groups$family)
    for (parts in families[lengths(families) > 1L]) {
        cat(strwrap(paste0(paste_and(parts), " lie inside one confirmed group (family ",
                           x$groups$family[match(parts[1L], x$groups$group)], "): ",
                           "touching groups, split where the best split in two was more ",
                           "marked than in normal samples of its size at alpha = ", x$alpha,
                           " (summary() lists the tests)")), sep = "\n")
    }
}
