# bench/POWER.md from every measured version's power-*.csv (power.R) and
# mcd-size-*.csv (mcd-size.R): 'label' as the current figures, the others as
# earlier ones.
write_power_md <- function(here, label) {
    read_all <- function(prefix) {
        files <- list.files(here, paste0("^", prefix, "-.*\\.csv$"), full.names = TRUE)
        do.call(rbind, lapply(files, utils::read.csv))
    }
    power <- read_all("power")
    size <- read_all("mcd-size")
    # a share in percent, a mean as it is, each with its standard error
    pct <- function(v, se) sprintf("%.1f%% (%.1f)", 100 * v, 100 * se)
    num <- function(v, se) sprintf("%.2f (%.2f)", v, se)
    power_rows <- function(t)
        sprintf("| %s | %s | %s | %s | %s | %s | %s | %d |", t$label, t$scenario, t$method,
                pct(t$all_found, t$all_found_se), num(t$share_found, t$share_found_se),
                num(t$good_declared, t$good_declared_se), pct(t$none, t$none_se), t$samples)
    # a size with its binomial standard error, (a (1 - a) / samples)^(1/2)
    rate <- function(v, s) pct(v, sqrt(v * (1 - v) / s))
    size_rows <- function(t)
        sprintf("| %s | (%d, %d) | %s | %s | %s | %s | %s | %d-%d | %d |", t$label, t$n, t$p,
                t$data, rate(t$boxplot, t$samples), rate(t$mcd, t$samples),
                rate(t$rmcd, t$samples), rate(t$rmcd_k, t$samples), t$first,
                t$first + t$samples - 1L, t$seconds)
    power_head <- c(paste("| version | scenario | method | all found | share found |",
                          "good declared | no unit declared | samples |"),
                    "|---|---|---|---|---|---|---|---|")
    size_head <- c(paste("| version | (n, p) | data | boxplot start | mcd start |",
                         "RMCD Sidak | RMCD Sidak, k | samples | seconds |"),
                   "|---|---|---|---|---|---|---|---|---|")
    section <- function(now) {
        c(if (!is.null(power) && any(power$label %in% now[[1L]] == now[[2L]]))
              c(power_head, power_rows(power[(power$label %in% now[[1L]]) == now[[2L]], ]), ""),
          if (!is.null(size) && any(size$label %in% now[[1L]] == now[[2L]]))
              c(size_head, size_rows(size[(size$label %in% now[[1L]]) == now[[2L]], ]), ""))
    }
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
        sprintf("## Current figures (%s)", label),
        "",
        section(list(label, TRUE)),
        "## Earlier figures",
        "",
        section(list(label, FALSE)))
    writeLines(lines, file.path(here, "POWER.md"))
}
