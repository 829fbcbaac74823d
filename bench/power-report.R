# The power and size tables of the versions whose labels 'keep' accepts
# (a function of the label vector), as markdown lines, from power-*.csv and
# mcd-size-*.csv in 'here' ('what' says which); NULL for a table with no
# such row. The size rows of the labels 'newest' come first, one per cell
# (newest_cells()).
power_md_tables <- function(here, keep, what = c("power", "size"), newest = NULL) {
    read_all <- function(prefix) {
        files <- list.files(here, paste0("^", prefix, "-.*\\.csv$"), full.names = TRUE)
        tables <- lapply(files, utils::read.csv)
        # columns added later are NA in the tables written before them
        columns <- unique(unlist(lapply(tables, names)))
        do.call(rbind, lapply(tables, function(t) {
            t[setdiff(columns, names(t))] <- NA
            t[columns]
        }))
    }
    power <- read_all("power")
    size <- read_all("mcd-size")
    if (!is.null(size) && length(newest)) {
        others <- size[keep(size$label) & !size$label %in% newest, ]
        size <- rbind(newest_cells(size, newest), others)
        keep <- function(l) rep(TRUE, length(l))
    }
    # a share in percent, a mean as it is, each with its standard error
    pct <- function(v, se) sprintf("%.1f%% (%.1f)", 100 * v, 100 * se)
    num <- function(v, se) sprintf("%.2f (%.2f)", v, se)
    power_rows <- function(t)
        sprintf("| %s | %s | %s | %s | %s | %s | %s | %d |", t$label, t$scenario, t$method,
                pct(t$all_found, t$all_found_se), num(t$share_found, t$share_found_se),
                num(t$good_declared, t$good_declared_se), pct(t$none, t$none_se), t$samples)
    # a size with its binomial standard error, (a (1 - a) / samples)^(1/2),
    # to a hundredth of a point (cells of several thousand samples resolve it)
    rate <- function(v, s) {
        ifelse(is.na(v), "-", sprintf("%.2f%% (%.2f)", 100 * v, 100 * sqrt(v * (1 - v) / s)))
    }
    # the rule's size, and that of its two stages alone where measured
    rule_rate <- function(v, stages, s)
        paste0(rate(v, s), ifelse(is.na(stages), "", sprintf("; two stages %.2f%%", 100 * stages)))
    size_rows <- function(t)
        sprintf("| %s | (%d, %d) | %s | %s | %s | %s | %s | %d-%d | %d |", t$label, t$n, t$p,
                t$data, rule_rate(t$boxplot, t$boxplot_stages, t$samples),
                rule_rate(t$mcd, t$mcd_stages, t$samples),
                rate(t$rmcd, t$samples), rate(t$rmcd_k, t$samples), t$first,
                t$first + t$samples - 1L, t$seconds)
    power_head <- c(paste("| version | scenario | method | all found | share found |",
                          "good declared | no unit declared | samples |"),
                    "|---|---|---|---|---|---|---|---|")
    size_head <- c(paste("| version | (n, p) | data | boxplot start | mcd start |",
                         "RMCD Sidak | RMCD Sidak, k | samples | seconds |"),
                   "|---|---|---|---|---|---|---|---|---|")
    c(if ("power" %in% what && !is.null(power) && any(keep(power$label)))
          c(power_head, power_rows(power[keep(power$label), ]), ""),
      if ("size" %in% what && !is.null(size) && any(keep(size$label)))
          c(size_head, size_rows(size[keep(size$label), ]), ""))
}

# The size rows of the labels 'labels', one per cell (n, p, data): that of
# the last label in 'labels' that measured the cell, so that a version
# measured again on some cells replaces those cells only.
newest_cells <- function(size, labels) {
    size <- size[size$label %in% labels, ]
    size <- size[order(-match(size$label, labels)), ]
    size <- size[!duplicated(paste(size$n, size$p, size$data)), ]
    size[order(size$n, size$p, size$data), ]
}

# bench/POWER.md from every measured version's power-*.csv (power.R) and
# mcd-size-*.csv (mcd-size.R): 'label' as the current figures, the others as
# earlier ones.
write_power_md <- function(here, label) {
    section <- function(now) power_md_tables(here, function(l) (l %in% now[[1L]]) == now[[2L]])
    lines <- c(
        "# Power of the outlier rule against the reweighted MCD",
        "",
        "Written by `Rscript bench/power.R [label] [samples] [first]` and",
        "`Rscript bench/mcd-size.R [label] [samples] [first]`. Nominal alpha = 1%.",
        "",
        "Power: each sample is N(0, I) with its last share * n units contaminated:",
        "\"shifted by s\" adds s to every coordinate; the tight cluster is",
        "N(2.5 (1, ..., 1), 0.1 I); \"radial at distance 6.2\" puts them at Euclidean",
        "distance 6.2 from the origin in uniformly random directions. Per sample:",
        "whether all contaminants are declared, the share of them declared, the",
        "number of good units declared, and whether no unit is declared; the",
        "shares of samples and the means over samples, with their Monte Carlo",
        "standard errors in brackets (percentage points for percentages).",
        "",
        "Methods on the same samples: fs_search(x, start = ...)$outliers$units, and",
        "`rmcd_sidak()` of bench/mcd-sidak.R: raw MCD with h = floor((n + p + 1) / 2)",
        "(robustbase::covMcd with its consistency and small-sample factors),",
        "reweighting at the 97.5% scaled-F cut-off of Hardin and Rocke (2005) with",
        "their asymptotic m, every unit tested at the Sidak level",
        "1 - 0.99^(1/n) against the scaled Beta (kept units) or the scaled F (the",
        "others) of Cerioli (2010).",
        "",
        "Size: the share of outlier-free samples in which any unit is declared, on",
        "N(0, I) and on equicorrelated normal data (unit variances, correlation",
        "0.9), with its binomial standard error. \"RMCD Sidak, k\" multiplies the",
        "reweighted covariance by the consistency factor of trimming at 2.5%,",
        "which the Beta and F laws do not allow for (see bench/mcd-sidak.R).",
        "",
        "Versions: \"before\" an earlier version of the two-stage rule; \"main\" the",
        "two-stage rule just before the final test (commit 711bde2), on the same",
        "samples as \"after\", the rule with the final test from the clean fit (see",
        "?fs_outliers). The size rows of \"after\" come from",
        "`FS_SIZE_RULE_ONLY=true Rscript bench/mcd-size.R after`, which measures the",
        "rule alone and, beside it, its two stages without the final test's",
        "additions (\"two stages\"): the two-stage rule's size on the same samples.",
        "\"guard\" the final test as it is now, from a subset of at least the half",
        "sample and dropped where it would declare a majority (commit 2e34986),",
        "measured again on scenarios 5 and 6 and on the sixteen cells, with more",
        "samples where a cell lay near an edge of 0.5% - 1.5%; its size rows replace",
        "those of \"after\" cell by cell in the table of sixteen.",
        "\"preguard\" the commit just before the guard (1bb06d9), on the same samples:",
        "against it, \"guard\" shows what the guard changed. Between \"after\" and",
        "\"preguard\" the simulated envelopes changed (since commit 13a5b24 they are",
        "drawn with R's default generators whatever the caller's RNGkind, and the",
        "scripts set L'Ecuyer-CMRG): at (100, 3) the factor k of the signal bands",
        "went from 1.007 to 1.012 for the boxplot start and from 1.028 to 0.999 for",
        "the MCD start, which moves the rule's figures at n <= 200 within the error",
        "of 1600 simulated searches.",
        "",
        sprintf("## Current figures (%s)", label),
        "",
        # "after" against the two-stage rule; a later version against "after"
        # and against the commit before its guard
        unlist(lapply(if (label == "after") "main" else c("after", "preguard"), function(from) {
            compared <- power_comparison(here, from, label)
            if (!is.null(compared))
                c(sprintf("Power of %s and of %s, on the same samples, where both were measured:",
                          from, label), "", compared)
        })),
        power_md_tables(here, function(l) l == label, "power"),
        # the sixteen size cells: the full run of "after", with the cells
        # measured again by this version in its place
        power_md_tables(here, function(l) FALSE, "size", newest = unique(c("after", label))),
        large_lines(here),
        table_file(here, "power-starts.md", c(
            "## Starts for heavy contamination", "",
            "Written by `Rscript bench/power-starts.R [samples] > bench/power-starts.md`",
            "(its header says what it measures): the share of the contaminants found from",
            "the boxplot start, the MCD start, and the one of the two whose subset at the",
            "half-sample size has the smaller covariance determinant.", "",
            paste("| scenario | boxplot start | mcd start | chosen start | good declared,",
                  "chosen | mcd chosen | samples |"),
            "|---|---|---|---|---|---|---|")),
        table_file(here, "final-variants.md", c(
            "## Forms of the final test", "",
            "Written by `Rscript bench/final-variants.R [samples] > bench/final-variants.md`",
            "(its header describes the forms): share of the contaminants found (standard",
            "error) / good units declared per sample, boxplot start.", "")),
        "## Earlier figures",
        "",
        section(list(label, FALSE)))
    writeLines(lines, file.path(here, "POWER.md"))
}

# Power of two versions side by side, from power-<from>.csv and
# power-<to>.csv in 'here': per scenario and method that both measured, all
# found, the share found and the good units declared, each with its Monte
# Carlo standard error; NULL where either file is missing.
power_comparison <- function(here, from, to) {
    files <- file.path(here, paste0("power-", c(from, to), ".csv"))
    if (!all(file.exists(files)))
        return(NULL)
    a <- utils::read.csv(files[1L])
    b <- utils::read.csv(files[2L])
    a <- a[paste(a$scenario, a$method) %in% paste(b$scenario, b$method), ]
    b <- b[match(paste(a$scenario, a$method), paste(b$scenario, b$method)), ]
    pct <- function(t) sprintf("%.1f%% (%.1f)", 100 * t$all_found, 100 * t$all_found_se)
    num <- function(v, se) sprintf("%.2f (%.2f)", v, se)
    c(sprintf(paste("| scenario | method | all found, %s | all found, %s | share found, %s |",
                    "share found, %s | good declared, %s | good declared, %s |"),
              from, to, from, to, from, to),
      "|---|---|---|---|---|---|---|---|",
      sprintf("| %s | %s | %s | %s | %s | %s | %s | %s |", a$scenario, a$method, pct(a), pct(b),
              num(a$share_found, a$share_found_se), num(b$share_found, b$share_found_se),
              num(a$good_declared, a$good_declared_se), num(b$good_declared, b$good_declared_se)),
      "")
}

# The rows of bench/power-large.R (power-large-*.md in 'here') as a section;
# NULL where there are none.
large_lines <- function(here) {
    large <- list.files(here, "^power-large-.*\\.md$", full.names = TRUE)
    if (!length(large))
        return(NULL)
    c("## Large n", "",
      "Written by `Rscript bench/power-large.R [n] [seed] [label]`: n x 5 normal units,",
      "the last 5% shifted by 3 in every coordinate; the rule of fs_search() (boxplot",
      "start) against a Sidak test from the fit of the true good part (scaled Beta",
      "for the good units, scaled F for the shifted ones).",
      "",
      paste("| version | data | signal | superimposition stopped at n* |",
            "final test from m | shifted declared | added by the final test |",
            "Sidak from the good part | seconds |"),
      "|---|---|---|---|---|---|---|---|---|",
      unlist(lapply(large, readLines)), "")
}

# The lines of the file 'name' in 'here' under 'head'; NULL without the file.
table_file <- function(here, name, head) {
    f <- file.path(here, name)
    if (file.exists(f)) c(head, readLines(f), "")
}
