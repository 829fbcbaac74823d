# Writes RESULTS.md (to stdout) from the .rds files of bench/job.R.
args <- commandArgs(trailingOnly = TRUE)
dir <- args[1]
wall <- as.numeric(args[2])
jobs <- args[3]
read <- function(pattern) lapply(list.files(dir, pattern, full.names = TRUE), readRDS)
kb <- function(name) {
    f <- file.path(dir, paste0(name, ".kb"))
    if (file.exists(f) && length(v <- readLines(f))) as.numeric(v) else NA_real_
}
mb <- function(bytes) sprintf("%.1f", bytes / 2^20)
f2 <- function(v) sprintf("%.2f", v)
f3 <- function(v) formatC(v, digits = 3, format = "g")
table_md <- function(d) {
    cat("|", paste(names(d), collapse = " | "), "|\n")
    cat("|", paste(rep("---", ncol(d)), collapse = " | "), "|\n")
    for (i in seq_len(nrow(d)))
        cat("|", paste(vapply(d[i, ], as.character, ""), collapse = " | "), "|\n")
    cat("\n")
}
si <- sessionInfo()

cat("# Benchmark results\n\n")
cat("Written by `bash bench/run.sh` on ", format(Sys.time(), "%Y-%m-%d %H:%M %Z"), ".\n\n", sep = "")
cat("- ", si$R.version$version.string, ", ", si$running, "\n", sep = "")
cat("- BLAS: `", si$BLAS, "`\n- LAPACK: `", si$LAPACK, "`\n", sep = "")
cat("- cores: ", parallel::detectCores(), " (", jobs, " comparisons at a time); ",
    "whole run ", round(wall / 60, 1), " min\n\n", sep = "")
cat("Times are medians in seconds over the repetitions; each comparison ran in one process,",
    "its repetitions interleaved, so the ratios compare runs taken side by side.",
    "Ratios are the result, absolute times context.\n\n")

## Goals
bench_dir <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
goal_rows <- list()
goal <- function(what, figure, target, met)
    goal_rows[[length(goal_rows) + 1L]] <<- data.frame(
        goal = what, figure = figure, target = target,
        met = if (is.na(met)) "not run" else if (met) "met" else "not met", check.names = FALSE)
fa <- read("^first-answer[.]rds$")
first_case <- function(case, what, bound) {
    if (!length(fa)) return(goal(what, "not run", sprintf("<= %g s", bound), NA))
    t <- fa[[1]]$first$seconds[fa[[1]]$first$case == case]
    goal(what, sprintf("%.3f s (%s)", median(t), paste(sprintf("%.3f", t), collapse = ", ")),
         sprintf("<= %g s", bound), median(t) <= bound)
}
first_case("hbk-empty", "first `fs_search(robustbase::hbk[, 1:3])`, empty disk cache", 1)
first_case("hbk-filled", "the same, the disk cache filled by a previous process", 0.2)
first_case("normal200-boxplot", "first `fs_search(x)`, 200 x 5 N(0, I), set.seed(7), boxplot start", 2)
first_case("normal200-mcd", "the same, `start = \"mcd\"` (robustbase loaded before the call)", 2)
if (length(fa)) {
    bt <- fa[[1]]$boxplot
    goal(sprintf("`fs_boxplot`, 75 x 3 N(0, I): median of %d calls in one process after 100",
                 length(bt)), sprintf("%.3f ms", 1000 * median(bt)), "<= 0.3 ms",
         1000 * median(bt) <= 0.3)
} else goal("`fs_boxplot`, 75 x 3", "not run", "<= 0.3 ms", NA)
ga <- Filter(function(r) r$n == 2000 && r$shift == 0, read("^analysis-"))
analysis_at <- function(p) Filter(function(r) r$p == p, ga)
for (p in c(5, 10)) {
    r <- analysis_at(p)
    if (length(r)) {
        share <- with(as.list(apply(r[[1]]$split, 2, median)), start / (start + search + rule))
        goal(sprintf("the start's share of the default analysis at 2000 x %d (analysis table)", p),
             sprintf("%.1f%%", 100 * share), "<= 10%", share <= 0.1)
    } else goal(sprintf("the start's share at 2000 x %d", p), "not run", "<= 10%", NA)
}
r <- analysis_at(5)
if (length(r)) {
    m <- apply(r[[1]]$times, 2, median)
    goal("plain-R search / default analysis at 2000 x 5 (analysis table)",
         sprintf("%sx", f2(m[["plain"]] / m[["analysis"]])), ">= 5.5x",
         m[["plain"]] / m[["analysis"]] >= 5.5)
} else goal("plain-R search / default analysis at 2000 x 5", "not run", ">= 5.5x", NA)
rule_md <- file.path(bench_dir, "RULE.md")
current <- if (file.exists(rule_md))
    sub("^## Current figures \\((.*)\\)$", "\\1",
        grep("^## Current figures \\(", readLines(rule_md), value = TRUE)[1L])
size_csv <- file.path(bench_dir, paste0("rule-size-", current, ".csv"))
if (length(current) && !is.na(current) && file.exists(size_csv)) {
    sz <- utils::read.csv(size_csv)
    rates <- c(sz$boxplot, sz$mcd)
    cells <- c(sprintf("(%d, %d) boxplot", sz$n, sz$p), sprintf("(%d, %d) mcd", sz$n, sz$p))
    outside <- rates < 0.005 | rates > 0.015
    goal(sprintf("null size at nominal 1%%, the %d cells of bench/rule-size.R, both starts (bench/RULE.md, %s samples)",
                 nrow(sz), paste(unique(sz$samples), collapse = ", ")),
         paste0(sprintf("%.2f%%-%.2f%%", 100 * min(rates), 100 * max(rates)),
                if (any(outside)) paste0("; outside: ", paste(sprintf("%s %.2f%%", cells[outside],
                                                                     100 * rates[outside]),
                                                             collapse = ", "))),
         "0.5%-1.5% in every cell", !any(outside))
} else goal("null size at nominal 1%", "not measured", "0.5%-1.5% in every cell", NA)
exports <- c("FStrelk", "FStrelkRandomStart", "FScdfk", "FScomputeEnvelope", "b_spline",
             "outcor", "dsum", "R_init_forwardsearch")
if (length(fa) && length(fa[[1]]$symbols)) {
    sym <- fa[[1]]$symbols
    extra <- setdiff(sym, exports)
    missing <- setdiff(exports, sym)
    goal("`nm -D --defined-only` on the installed shared object",
         if (!length(extra) && !length(missing)) "only the seven exports and R_init_forwardsearch"
         else paste(c(if (length(extra)) paste("also", paste(extra, collapse = ", ")),
                      if (length(missing)) paste("missing", paste(missing, collapse = ", "))),
                    collapse = "; "),
         "only those eight", !length(extra) && !length(missing))
} else goal("`nm -D --defined-only` on the installed shared object", "not run",
            "only those eight", NA)
cat("## Goals\n\n")
cat("First answers by bench/first-answer.R: each call timed alone (not loading the library or the",
    "data) in fresh R processes with `options(forwardsearch.cores = 2)`, median of",
    if (length(fa)) length(unique(fa[[1]]$first$rep)) else 3,
    "processes (each one's time in brackets), each with a cache directory of its own",
    "(R_USER_CACHE_DIR): empty, or filled by a previous process with the same call.",
    if (length(fa) && !is.null(fa[[1]]$load))
        sprintf("The machine's load average (1 minute) as they began: %s.", fa[[1]]$load),
    "The start's share and the ratio to plain R are those of the analysis table below,",
    "unrounded.\n\n")
table_md(do.call(rbind, goal_rows))

## The default analysis
a <- read("^analysis-")
a <- a[order(vapply(a, `[[`, 0, "shift"), vapply(a, `[[`, 0, "p"), vapply(a, `[[`, 0, "n"))]
amed <- t(vapply(a, function(r) apply(r$times, 2, median), numeric(4)))
asplit <- t(vapply(a, function(r) apply(r$split, 2, median), numeric(3)))
cat("## The default analysis\n\n")
cat("`analysis`: `fs_outliers(fs_search(x))` with every default (the boxplot start, the",
    "default monitors, the outlier rule, which fs_search applies and fs_outliers hands",
    "back), as a user runs it; `plain R`: the plain-R search of bench/plain_search.R from",
    "p + 1 units; `none`: the engine's search with no statistic (run_search);",
    "`monitored`: the engine's search with the default monitors and what the rule reads.",
    "The last columns split one default analysis: the start, the search from it",
    "(fs_search from the given start, its R layer included, without the rule), the rule",
    "(the rule's own function on that fit); `searches`: native searches that one analysis ran. Standard normal data;",
    "`shift` is the share of units moved by 3 in every coordinate.\n\n")
table_md(data.frame(
    n = vapply(a, `[[`, 0, "n"), p = vapply(a, `[[`, 0, "p"), shift = vapply(a, `[[`, 0, "shift"),
    analysis = f3(amed[, "analysis"]), `plain R` = f3(amed[, "plain"]), none = f3(amed[, "none"]),
    monitored = f3(amed[, "monitored"]),
    `plain / analysis` = f2(amed[, "plain"] / amed[, "analysis"]),
    `monitored / none` = f2(amed[, "monitored"] / amed[, "none"]),
    start = f3(asplit[, "start"]), search = f3(asplit[, "search"]), rule = f3(asplit[, "rule"]),
    `start share` = sprintf("%.0f%%", 100 * asplit[, "start"] / rowSums(asplit)),
    `rule / search` = sprintf("%.0f%%", 100 * asplit[, "rule"] / asplit[, "search"]),
    searches = vapply(a, `[[`, 0L, "searches"), declared = vapply(a, `[[`, 0L, "declared"),
    check.names = FALSE))
b <- read("^boxplot-")
for (r in b)
    cat("fs_boxplot on ", r$n, " x ", r$p,
        if (!is.null(r$shift) && r$shift > 0)
            sprintf(" in two clusters (%g%% of the units moved by 4 in every coordinate)",
                    100 * r$shift),
        ": ", f3(median(r$times)), " s (median of ", length(r$times), ").\n\n", sep = "")
sc <- read("^scale-.*[.]rds$")
if (length(sc)) {
    cat("### Large data: one default analysis, peak memory of the whole R process (GNU time)\n\n")
    table_md(data.frame(
        run = vapply(sc, function(r) sprintf("%d x %d, %s", r$n, r$p,
                                             if (r$what == "none") "engine search, no statistic"
                                             else "default analysis"), ""),
        seconds = vapply(sc, function(r) f3(r$seconds), ""),
        `cost model` = vapply(sc, function(r) f3(r$predicted), ""),
        `native searches` = vapply(sc, function(r) if (is.null(r$searches)) "" else
            as.character(r$searches), ""),
        `peak RSS (MB)` = vapply(sc, function(r)
            mb(kb(sprintf("scale-%d-%d-%s", r$n, r$p, r$what)) * 1024), ""),
        check.names = FALSE))
    both <- function(n) {
        an <- Filter(function(r) r$n == n && r$what == "analysis", sc)
        no <- Filter(function(r) r$n == n && r$what == "none", sc)
        if (length(an) && length(no)) f2(an[[1]]$seconds / no[[1]]$seconds) else "not run"
    }
    cat("Default analysis / engine search at 20000 x 5: ", both(20000), ".\n\n", sep = "")
}

## The updating engine (bench/update-engine.R, bench/update-million.R)
lines_of <- function(name) {
    f <- file.path(dir, name)
    if (file.exists(f)) readLines(f) else character()
}
ue <- lines_of("update-engine.txt")
um <- lines_of("update-million.txt")
if (length(ue)) {
    cat("### Large n: the updating engine against the exact engine, and the default analysis\n\n")
    cat("Searches from the boxplot start with the default monitors, both engines side by side",
        "in one process (medians of interleaved repetitions); default analyses (`fs_search(x)`",
        "as a user calls it) each in its own R process, with its peak resident memory (VmHWM,",
        "R itself included); the 1 000 000 x 5 analysis by bench/update-million.R, with",
        "progress on the console.\n\n")
    num <- function(pattern, text) as.numeric(sub(pattern, "\\1", text))
    search_row <- function(n, p, goal) {
        l <- grep(sprintf("^n = %5d, p = %2d,", n, p), ue, value = TRUE)
        if (!length(l))
            return(NULL)
        te <- num(".*exact +([0-9.]+) s.*", l)
        tu <- num(".*update +([0-9.]+) s.*", l)
        c(sprintf("search %d x %d, updating / exact", n, p),
          sprintf("%.3f (%.2f s / %.1f s)", tu / te, tu, te), sprintf("<= %g", goal),
          if (tu / te <= goal) "met" else "not met")
    }
    analysis_row <- function(n, label, secs, mbs) {
        l <- grep(sprintf("^analysis n = %d p = 5 ", n), c(ue, um), value = TRUE)
        if (!length(l))
            return(c(label, "not run", sprintf("<= %g s, <= %g MB", secs, mbs), ""))
        t <- num(".*: ([0-9.]+) s, peak.*", l[1L])
        m <- num(".*peak ([0-9.]+) MB.*", l[1L])
        c(label, sprintf("%.1f s, %.0f MB", t, m), sprintf("<= %g s, <= %g MB", secs, mbs),
          if (t <= secs && m <= mbs) "met" else "not met")
    }
    g <- grep("^growth exponent of the default analysis", ue, value = TRUE)
    growth <- if (length(g)) num(".*: ([0-9.]+)$", g) else NA
    rows <- list(search_row(20000, 5, 0.2), search_row(20000, 10, 0.12),
                 c("growth exponent of the default analysis, 16000 -> 128000, p = 5",
                   if (is.na(growth)) "not run" else sprintf("%.2f", growth), "<= 1.3",
                   if (!is.na(growth) && growth <= 1.3) "met" else "not met"),
                 analysis_row(100000, "default analysis 100000 x 5", 30, 400),
                 analysis_row(1000000, "default analysis 1 000 000 x 5", 600, 2048))
    rows <- do.call(rbind, Filter(Negate(is.null), rows))
    table_md(data.frame(figure = rows[, 1L], value = rows[, 2L], goal = rows[, 3L],
                        met = rows[, 4L], check.names = FALSE))
    cat("The runs as printed:\n\n```\n", paste(c(ue, um), collapse = "\n"), "\n```\n\n",
        sep = "")
}

## Forward search
s <- read("^search-")
s <- s[order(vapply(s, `[[`, 0, "p"), vapply(s, `[[`, 0, "n"))]
med <- t(vapply(s, function(r) apply(r$times, 2, median), numeric(5)))
d <- data.frame(n = vapply(s, `[[`, 0, "n"), p = vapply(s, `[[`, 0, "p"),
                reps = vapply(s, function(r) nrow(r$times), 0))
cat("## Forward search, m0 = p + 1, standard normal data\n\n")
cat("`all`: `FStrelk` with every statistic monitored, through the package's R call;",
    "`none`: no statistic; `floor`: bench/floor.c, per step only dgeqrf of the m x p subset,",
    "dtrsm of all n units and n ddot; `steps`: bench/floor.c, every operation the search",
    "prescribes for a step but the sort and the statistics (the gather by one dcopy per row,",
    "the pairwise means, the centring, the copies, the factorisation, the solve, the distances),",
    "so that `none / steps` is what the sort and its bookkeeping add; `plain R`: bench/plain_search.R (qr, backsolve, order).",
    "`same search`: the plain-R search ends in the library's final order (TRUE/FALSE), and",
    "the share of steps at which its nextDistance equals the library's to 1e-8 (the first",
    "fits on p + 1 units tie all subset units in exact arithmetic, so rounding may choose",
    "other units for a while).\n\n")
tab <- data.frame(d, all = f3(med[, "all"]), none = f3(med[, "none"]), floor = f3(med[, "floor"]),
             steps = f3(med[, "steps"]), `plain R` = f3(med[, "plain"]),
             `plain / none` = f2(med[, "plain"] / med[, "none"]),
             `plain / all` = f2(med[, "plain"] / med[, "all"]),
             `none / floor` = f2(med[, "none"] / med[, "floor"]),
             `all / floor` = f2(med[, "all"] / med[, "floor"]),
             `steps / floor` = f2(med[, "steps"] / med[, "floor"]),
             `none / steps` = f2(med[, "none"] / med[, "steps"]),
             `same search` = vapply(s, `[[`, "", "agree"), check.names = FALSE)
table_md(tab)
goal <- function(n, p) {
    i <- d$n == n & d$p == p
    if (!any(i)) return("not run")
    sprintf("%.1fx (none), %.1fx (all)", med[i, "plain"] / med[i, "none"], med[i, "plain"] / med[i, "all"])
}
cat("Speed-up over plain R at p = 5: n = 2000 ", goal(2000, 5), " (goal 6x); n = 8000 ",
    goal(8000, 5), " (goal 4x).\n\n", sep = "")
near <- function(p) {
    i <- d$p == p
    r <- med[i, "none"] / med[i, "floor"]
    sprintf("%.2f-%.2f (steps / floor %.2f-%.2f)", min(r), max(r),
            min(med[i, "steps"] / med[i, "floor"]), max(med[i, "steps"] / med[i, "floor"]))
}
cat("Library (none) / floor (goal at most 1.3): p = 2 ", near(2), "; p = 5 ", near(5),
    "; p = 10 ", near(10), "; p = 20 ", near(20), ".\n\n", sep = "")

cat("### Growth of time with n\n\n")
cat("Exponent b of time ~ n^b, least squares on log scale over n = 500, 2000, 8000.\n\n")
grow <- do.call(rbind, lapply(split(seq_len(nrow(d)), d$p), function(i) {
    fit <- function(v) unname(coef(lm(log(v) ~ log(d$n[i])))[2])
    data.frame(p = d$p[i[1]], none = f2(fit(med[i, "none"])), all = f2(fit(med[i, "all"])),
               floor = f2(fit(med[i, "floor"])), steps = f2(fit(med[i, "steps"])), `plain R` = f2(fit(med[i, "plain"])),
               check.names = FALSE)
}))
table_md(grow)

## Envelopes
e <- read("^envelope-")
e <- e[order(vapply(e, `[[`, 0, "n"))]
cat("## Envelopes: FScomputeEnvelope, p = 5, m0 = p + 2, levels 0.01, 0.5, 0.99, tolerance 1e-8\n\n")
cat("`floor`: the same Rf_pf and R_pow_di calls (at the same arguments), products and additions",
    "as the evaluations of G, in a bare loop (bench/floor.c). G evaluations are counted by",
    "replaying the bracketing and bisection in bench/floor.c; `replay identical` says the",
    "replay gave the library's envelope bit for bit.\n\n")
emed <- t(vapply(e, function(r) apply(r$times, 2, median), numeric(2)))
table_md(data.frame(
    n = vapply(e, `[[`, 0, "n"), library = f3(emed[, "library"]), floor = f3(emed[, "floor"]),
    `library / floor` = f2(emed[, "library"] / emed[, "floor"]),
    `G per quantile: mean` = vapply(e, function(r) f2(mean(r$evaluations)), ""),
    `median` = vapply(e, function(r) as.character(median(r$evaluations)), ""),
    `range` = vapply(e, function(r) paste(range(r$evaluations), collapse = "-"), ""),
    `replay identical` = vapply(e, `[[`, NA, "replayed"),
    `finite values` = vapply(e, function(r) sprintf("%.0f%%", 100 * r$finite), ""),
    check.names = FALSE))

## Random starts
cat("## Random-start driver: fs_random_starts, k = 256, 1000 x 5, m0 = 6\n\n")
st <- read("^starts-256-")
st <- st[order(vapply(st, `[[`, 0, "cores"))]
stm <- vapply(st, function(r) median(r$times), 0)
one <- stm[vapply(st, `[[`, 0, "cores") == 1][1]
table_md(data.frame(cores = vapply(st, `[[`, 0, "cores"), `time for 256 searches` = f3(stm),
                    `per search` = f3(stm / 256), `speed-up` = f2(one / stm), check.names = FALSE))
out16 <- (1000 - 6) * 16 * 8
out256 <- (1000 - 6) * 256 * 8
cat("Peak resident memory of the whole R process (GNU time): k = 16 ", mb(kb("starts-mem-16") * 1024),
    " MB, k = 256 ", mb(kb("starts-mem-256") * 1024), " MB; difference ",
    mb((kb("starts-mem-256") - kb("starts-mem-16")) * 1024), " MB against ",
    mb(out256 - out16), " MB more output (the (n - m0) x k series).\n\n", sep = "")

## Memory
cat("## Memory: one search at n = 8000, p = 20\n\n")
n <- 8000; p <- 20; steps <- n - p - 1 + 1
input <- n * p * 8
work <- (2 * n * p + 4 * n) * 8 + 2 * n * 4 + n * 16
outputs <- (n * steps + steps * p + steps * p * (p + 1) / 2 + 5 * steps) * 8 + n * steps * 4
base <- kb("memory-baseline") * 1024
table_md(data.frame(
    run = c("R with the data, no search", "search, no statistic", "search, every statistic"),
    `peak RSS (MB)` = mb(c(base, kb("memory-none") * 1024, kb("memory-all") * 1024)),
    `above baseline (MB)` = c("", mb(kb("memory-none") * 1024 - base), mb(kb("memory-all") * 1024 - base)),
    check.names = FALSE))
above <- kb("memory-all") * 1024 - base
cat("Input x: ", mb(input), " MB; workspaces: ", mb(work), " MB; outputs with every statistic: ",
    mb(outputs), " MB (distances and membership, n x T, are ", mb(n * steps * 12), " MB).",
    " With every statistic the process peaks ", f2(above / outputs), " times the outputs above",
    " the baseline: `.C` copies its arguments and the R layer reshapes the results.\n\n", sep = "")

cat("## Where the time goes\n\n")
cat("See bench/PROFILE.md (callgrind profile of one search at n = 2000, p = 5, before and",
    "after the sort was changed; `bash bench/profile.sh` repeats it).\n")

# The outlier rule's size and power, measured apart by bench/rule-size.R
# (too slow to run with the rest), copied from bench/RULE.md.
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
rule <- file.path(dirname(script), "RULE.md")
if (length(rule) == 1L && file.exists(rule)) {
    cat("\n## The outlier rule: size and power (bench/RULE.md)\n\n")
    # its sections one level down
    cat(sub("^## ", "### ", readLines(rule)[-1L]), sep = "\n")
}
