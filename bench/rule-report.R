# bench/RULE.md from the tables of every measured version in 'here': the
# size and power of 'label' as the current figures, the others as earlier
# ones, and the null samples in which most units were declared.
write_rule_report <- function(here, label) {
    read_all <- function(what) {
        files <- list.files(here, paste0("^rule-", what, "-.*\\.csv$"), full.names = TRUE)
        do.call(rbind, lapply(files, function(f) {
            table <- utils::read.csv(f)
            # tables written before samples could start later start at 1
            if (what == "size" && is.null(table$first))
                table$first <- 1L
            table
        }))
    }
    sizes <- read_all("size")
    powers <- read_all("power")
    pct <- function(v) sprintf("%.1f%%", 100 * v)
    # A share with its Monte Carlo standard error, (p (1 - p) / samples)^(1/2).
    with_se <- function(v, samples) sprintf("%.2f%% (%.2f)", 100 * v, 100 * sqrt(v * (1 - v) / samples))
    size_rows <- function(t)
        sprintf("| %s | (%d, %d) | %s | %s | %d-%d | %d |", t$label, t$n, t$p,
                with_se(t$boxplot, t$samples), with_se(t$mcd, t$samples), t$first,
                t$first + t$samples - 1L, t$seconds)
    power_rows <- function(t)
        sprintf("| %s | %s | %s | %.3f | %d |", t$label, t$start, pct(t$all_found),
                t$good_declared, t$samples)
    size_head <- c("| version | (n, p) | boxplot start | mcd start | samples | seconds |",
                   "|---|---|---|---|---|---|")
    power_head <- c("| version | start | all 20 found | good units declared | samples |",
                    "|---|---|---|---|---|")
    now <- sizes$label == label
    # the default number of simulated searches at 1%, in versions that set it so
    sims <- tryCatch(forwardsearch:::rule_sims(0.01), error = function(e) NA)
    now_power <- if (!is.null(powers)) powers$label == label else logical()
    lines <- c("# Size and power of the outlier rule",
               "",
               "Written by `Rscript bench/rule-size.R [label] [samples] [first]`. Outlier-free N(0, I)",
               "samples, nominal alpha = 1%: the share of samples in which fs_search()",
               "declares any outlier, which should lie within 0.5% - 1.5%. Sample i is drawn",
               "from the i-th L'Ecuyer-CMRG stream after set.seed(2026), the same data for",
               "both starts and every version; `samples` gives their numbers. In brackets",
               "the Monte Carlo standard error of the share, (p (1 - p) / samples)^(1/2), in",
               "percentage points.",
               "",
               sprintf("## Current figures (%s)", label),
               "",
               if (!is.na(sims)) c(sprintf("The rule as measured: %d simulated searches at alpha = 1%%.",
                                           sims), ""),
               size_head, size_rows(sizes[now, , drop = FALSE]),
               "",
               "Power: n = 200, p = 5, units 181-200 shifted by 3 in every coordinate; the",
               "share of samples in which all 20 are declared, and the mean number of the",
               "180 good units declared per sample.",
               "",
               power_head, power_rows(powers[now_power, , drop = FALSE]),
               "",
               "## Earlier figures",
               "",
               "Taken on earlier versions of the rule: \"before\", \"after\" and \"fresh\" with a",
               "number of simulated searches (1000 to 8000) set by a time budget; \"native\"",
               "with the native start and 1000 searches at 1% (the size's error within a",
               "third of alpha), where 4 of the 16 cells lay outside 0.5% - 1.5%, which led",
               "to the present 1600 (within a quarter).",
               "",
               size_head, size_rows(sizes[!now, , drop = FALSE]),
               "",
               power_head, power_rows(powers[!now_power, , drop = FALSE]))
    # The final test of the rule: power before and after on the scenarios of
    # bench/power.R, and the size on the sixteen cells of bench/mcd-size.R,
    # where "guard" (the final test as it is now) measured again, in place of
    # "after".
    tables <- new.env()
    if (file.exists(file.path(here, "power-report.R")))
        sys.source(file.path(here, "power-report.R"), envir = tables)
    if (!is.null(tables$power_comparison) &&
        !is.null(compared <- tables$power_comparison(here, "main", "after")))
        lines <- c(lines, "",
                   "## Power and size before and after the final test",
                   "",
                   "The final test from the clean fit (see ?fs_outliers), measured by",
                   "`Rscript bench/power.R after` and `Rscript bench/mcd-size.R after`",
                   "(bench/POWER.md has the methods and the reweighted MCD's rows): power on the",
                   "same 1000 samples per scenario for the two-stage rule (main, commit 711bde2)",
                   "and with the final test (after), and the null size on the sixteen (n, p)",
                   "cells, N(0, I) and equicorrelated (rho = 0.9): \"before\" from an earlier",
                   "version, \"after\" with the size of its two stages alone on the same samples.",
                   "\"guard\" is the final test as it is now (from a subset of at least the half",
                   "sample, dropped where it would declare a majority; commit 2e34986), measured",
                   "again by `FS_SIZE_RULE_ONLY=true Rscript bench/mcd-size.R guard` on every",
                   "cell, with the samples its rows give (more where a cell lay near an edge),",
                   "and by `FS_POWER_SCENARIOS=5,6 Rscript bench/power.R guard`; its rows replace",
                   "those of \"after\" cell by cell.",
                   "",
                   compared,
                   if (!is.null(guarded <- tables$power_comparison(here, "after", "guard")))
                       c("Power with the final test before its guard (after) and with it (guard),",
                         "on the same samples, where both were measured (POWER.md separates the",
                         "guard from the envelopes' new draw):", "", guarded),
                   tables$power_md_tables(here, function(l) l == "before", "size",
                                          newest = c("after", "guard")),
                   tables$table_file(here, "size-guard.md",
                                     c("### What the sixteen cells show", "")),
                   tables$large_lines(here))
    majority <- read_all("majority")
    if (!is.null(majority))
        lines <- c(lines, "",
                   "## Null samples in which most units were declared",
                   "",
                   "Written by `Rscript bench/rule-majority.R [label] [samples]`: outlier-free",
                   "N(0, I) samples, sample i drawn under set.seed(100000 n + 1000 p + i), the",
                   "rule at 1%; the share of samples declaring any outlier, the number declaring",
                   "more than n - h units (a homogeneous part smaller than the half-sample size",
                   "h = ceiling((n + p + 1) / 2)), those samples, and the most units declared.",
                   "",
                   "| version | (n, p) | start | declared | more than n - h | samples i | most | samples |",
                   "|---|---|---|---|---|---|---|---|",
                   sprintf("| %s | (%d, %d) | %s | %s | %d | %s | %d | %d |", majority$label,
                           majority$n, majority$p, majority$start,
                           with_se(majority$declared, majority$samples), majority$majority,
                           ifelse(is.na(majority$which) | majority$which == "", "-",
                                  majority$which),
                           majority$most, majority$samples))
    writeLines(lines, file.path(here, "RULE.md"))
}
