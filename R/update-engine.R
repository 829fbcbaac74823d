# The updating engine: the forward search carried from step to step by
# rank-one changes, with the subsets of the exact engine at every step.

# A fresh fit of the subset at least this often (0: only where the rounding
# of the carried state asks for one, some 10^5 changes on well conditioned
# data); between two, the fit follows the subset by rank-one changes.
update_refresh_steps <- 0L

# Engines fs_search() can run.
engine_names <- c("auto", "exact", "update")

# "auto": the exact engine up to this many units, whose search takes at
# most about a second there, and the updating engine above (measured in
# bench/update-engine.R).
auto_exact_units <- 2000L

# The engine that runs for 'engine' (one of engine_names) on n units.
resolve_engine <- function(engine, n) {
    if (engine != "auto")
        return(engine)
    if (n <= auto_exact_units) "exact" else "update"
}

# What the results of each engine are held to, for print(); 'unproven' the
# updating engine's steps whose boundary lay within the exact engine's own
# rounding bound, past its budget of exact computation.
engine_promise <- function(engine, unproven = 0) {
    switch(engine,
           exact = "exact engine (results fixed to the bit)",
           update = paste0("updating engine (subsets identical to the exact engine's at ",
                           "every step", if (unproven > 0) paste0(
                               " but ", plural(unproven, "step"), " whose boundary lay ",
                               "within the exact engine's own rounding, chosen there by the ",
                               "updating engine's distances"),
                           ", distances within 1e-10 relative)"))
}

# The names of the updating engine's counts.
update_count_names <- c("exact", "fresh", "changes", "touched", "replayed", "unproven")

# run_search() through the updating engine: the same list, 'counts' (steps
# computed exactly, fresh fits, rank-one changes, units whose distance was
# computed afresh outside fresh fits, steps replayed by the exact engine's
# arithmetic to learn its order of a subset, steps whose boundary only the
# exact engine's own rounding could have decided otherwise) and 'moves', the units entering and
# leaving the subset at every step (subset_moves()).
# Progress is reported on the console (after two seconds, at most once a
# second, with the time left) where the option forwardsearch.progress is
# TRUE, by default in interactive sessions.
run_update_search <- function(x, start, monitor = monitor_names, scaled = FALSE,
                              refresh = update_refresh_steps) {
    stopifnot(is.matrix(x), is.double(x), is.integer(start))
    flags <- monitor_names %in% monitor
    out <- .Call("fs_update_search", x, start - 1L, as.integer(flags), as.integer(scaled),
                 as.integer(refresh),
                 isTRUE(getOption("forwardsearch.progress", interactive())),
                 PACKAGE = "forwardsearch")
    c(shaped_monitors(out, flags, x, length(start), scaled),
      list(sorted = 1L + out$sorted, dist = out$dist, center = out$center,
           counts = stats::setNames(out$counts, update_count_names),
           moves = subset_moves(out$moves, out$moveCounts, length(start) + 1L)))
}
