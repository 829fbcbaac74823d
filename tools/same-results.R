# Results of a battery of analyses (searches, the rule at several levels
# and envelopes, fits, groups, random starts, boxplots, brushing pages and
# the printed output), for an identical() comparison of two versions of the
# package, as a refactoring that must not change results needs:
#   Rscript tools/same-results.R record LIB FILE    the results of the package in LIB
#   Rscript tools/same-results.R compare OLD NEW    names the results that differ
# The rule's simulated searches go to a temporary cache directory.
args <- commandArgs(TRUE)
if (length(args) == 3L && args[1L] == "compare") {
    a <- readRDS(args[2L])
    b <- readRDS(args[3L])
    same <- vapply(names(a), function(k) identical(a[[k]], b[[k]]), NA)
    cat(sum(same), "of", length(same), "results identical\n")
    if (!all(same))
        cat("differ:", names(a)[!same], "\n")
    quit(status = if (all(same)) 0 else 1)
}
stopifnot(length(args) == 3L, args[1L] == "record")
lib <- args[2L]
out <- args[3L]
Sys.setenv(R_USER_CACHE_DIR = tempfile("cache"))
library(forwardsearch, lib.loc = lib)
options(forwardsearch.cores = 2)
# A search without the elements that stand for the rule's settings under
# another name in another version (default_m0 and rule, start_size).
strip <- function(f) {
    if (inherits(f, "fs_search"))
        f[c("call", "default_m0", "rule", "start_size")] <- NULL
    f
}
res <- list()
hbk <- as.matrix(robustbase::hbk[, 1:3])
run <- function(name, expr) {
    res[[name]] <<- tryCatch(expr, error = function(e) paste("error:", conditionMessage(e)))
}
run("hbk", strip(f <- fs_search(hbk)))
run("hbk.out05", fs_outliers(f, alpha = 0.05))
run("hbk.out001", fs_outliers(f, alpha = 0.001, nsim = 1000))
run("hbk.exact", fs_outliers(f, envelope = "exact"))
run("hbk.fit", fs_fit(f))
run("hbk.fit40", fs_fit(f, m = 40))
run("hbk.sum", summary(f))
run("hbk.df", as.data.frame(f))
run("hbk.m0", strip(fs_search(hbk, m0 = 30)))
run("hbk.mcd", strip(fs_search(hbk, start = "mcd")))
run("hbk.random", strip(fs_search(hbk, start = "random", seed = 3)))
run("hbk.given", strip(fs_search(hbk, start = 20:30)))
run("hbk.scaled", strip(fs_search(hbk, scaled = TRUE)))
env <- fs_envelope(75, 3, 4, levels = c(0.01, 0.5, 0.99, 0.999, 0.9999, 0.99999))
run("hbk.env", strip(fs_search(hbk, m0 = 4, envelope = env)))
run("hbk.simenv", strip(fs_search(hbk, m0 = 4, envelope = fs_envelope(75, 3, 4, method = "simulation", nsim = 200, seed = 2, levels = c(0.01, 0.99, 0.999, 0.9999, 0.99999)))))
set.seed(11); X <- matrix(rnorm(300), 100, 3); X[1:5, ] <- X[1:5, ] + 6
run("X", strip(fx <- fs_search(X)))
run("X.fit", fs_fit(fx))
run("X.out", fs_outliers(fx, alpha = 0.02))
run("X.big", strip(fs_search(X * 2^1020)))
run("X.tiny", strip(fs_search(X * 2^-1000)))
run("X.offset", strip(fs_search(X + 1e6)))
set.seed(23); x <- matrix(rnorm(100), 20, 5)
run("s20", strip(fs_search(x)))
run("s20.mcd", strip(fs_search(x, start = "mcd")))
set.seed(5); y <- matrix(rnorm(600), 300, 2); y[1:20, ] <- y[1:20, ] + 4
run("n300", strip(f3 <- fs_search(y)))
run("n300.fit", fs_fit(f3))
set.seed(6); z <- matrix(rnorm(2400), 1200, 2); z[1:40, ] <- z[1:40, ] + 4
run("n1200", strip(f4 <- fs_search(z)))
run("n1200.fit", fs_fit(f4))
run("n1200.fit600", fs_fit(f4, m = 600))
set.seed(8); w <- rbind(matrix(rnorm(120), 60), matrix(rnorm(80, 5), 40))
run("groups", fs_groups(w))
run("rs", { r <- fs_random_starts(w, k = 30, seed = 4); r$call <- NULL; r })
run("rs.groups", fs_groups(r))
run("boxplot", fs_boxplot(hbk))
run("brush", { file <- tempfile(fileext = ".html"); fs_brush(f, file = file, browse = FALSE); readLines(file) })
run("brush.X", { file <- tempfile(fileext = ".html"); fs_brush(fx, file = file, browse = FALSE); readLines(file) })
run("brush.n1200", { file <- tempfile(fileext = ".html"); fs_brush(f4, file = file, browse = FALSE); readLines(file) })
prints <- list()
for (nm in c("hbk", "X", "s20", "n300", "n1200")) prints[[nm]] <- capture.output(print(res[[nm]]), print(summary(res[[nm]])))
res$prints <- prints
saveRDS(res, out)
cat("saved", length(res), "results\n")
