# The straightforward engine, kept in reference-engine/ for the tests: the
# same search, sorting all n distances with rsort_with_index at every step.
# Compiled once per session into a shared object of its own, linked with
# LAPACK and BLAS; the calling test is skipped where no compiler works.
straightforward_engine <- function() {
    if (!is.null(shim_cache$straightforward))
        return(shim_cache$straightforward)
    dir <- tempfile("straightforward")
    dir.create(dir)
    file.copy(list.files(test_path("reference-engine"), full.names = TRUE), dir)
    owd <- setwd(dir)
    on.exit(setwd(owd))
    r <- file.path(R.home("bin"), "R")
    status <- suppressWarnings(system2(r, c("CMD", "SHLIB", "straightforward.cpp"),
                                       stdout = FALSE, stderr = FALSE))
    so <- file.path(dir, paste0("straightforward", .Platform$dynlib.ext))
    if (status != 0L || !file.exists(so))
        testthat::skip("no working C++ compiler for the straightforward engine")
    shim_cache$straightforward <- dyn.load(so)
}

# One search by 'routine' of 'package', every argument at full size and
# filled with a sentinel, as raw_strelk() passes them; all 23 arguments.
strelk_with <- function(routine, package, x, subset0, ...) {
    raw_strelk(x, subset0, ..., routine = routine, package = package)
}

# The random-start driver by 'routine' from the k x m0 matrix of 0-based starts.
random_starts_with <- function(routine, package, x, starts, scaled = 0L) {
    n <- nrow(x)
    m0 <- ncol(starts)
    .C(routine, x = as.double(x), n = as.integer(n), p = as.integer(ncol(x)),
       starts = as.integer(starts), k = as.integer(nrow(starts)), m0 = as.integer(m0),
       scaled = as.integer(scaled), nextDistances = rep(-99, (n - m0) * nrow(starts)),
       NAOK = TRUE, PACKAGE = package)$nextDistances
}
