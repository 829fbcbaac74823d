# The forward search as users call it: fs_search() and its methods.

# Above this many cells (n units times T steps) the n x T statistics, the
# distances (8 bytes a cell) and the membership (4 bytes), are left out of
# the default monitors: at n = 1000 they take 12 MB, at n = 2000 48 MB and
# at n = 20000 4.8 GB, and keeping them costs more than a third of the time
# of a search at n = 2000. Up to on_demand_cell_limit cells the plots that
# need them search again with them.
default_cell_limit <- 1e6
on_demand_cell_limit <- 4e6

# The statistics monitored by default, and those left out to save memory
# (attribute "omitted", with the bytes they would take as "bytes").
default_monitor <- function(n, m0) {
    cells <- as.double(n) * (n - m0 + 1)
    if (cells <= default_cell_limit)
        return(monitor_names)
    omitted <- c("distances", "membership")
    bytes <- cell_bytes * cells
    message("n = ", n, ": distances and membership are not monitored by default ",
            "(they would take ", format_bytes(bytes), " in the result and about ",
            format_bytes(cell_peak_factor * bytes), " while the search runs); ",
            "pass monitor = fs_monitor() to keep them")
    structure(setdiff(monitor_names, omitted), omitted = omitted, bytes = bytes)
}

# What the outlier rule reads besides minOutside: the mean, covariance and
# (m + 1)-th distance of each step recompute the subset at the signal
# without a second search. T (p (p + 3) / 2 + 1) doubles in all.
rule_monitor <- c("minOutside", "means", "covariances", "nextDistance")

# The statistics a search can monitor.
fs_monitor <- function() monitor_names

fs_search <- function(x, start = "auto", m0 = NULL, scaled = FALSE, monitor = NULL,
                      seed = NULL, envelope = "auto", cores = NULL, na.action = na.fail,
                      engine = c("auto", "exact", "update")) {
    call <- match.call()
    na.action <- check_na_action(na.action)
    x <- check_search_data(x, extra_rows = 1L, na.action = na.action)
    # The rows left out for missing values, as stats::na.omit() gives them.
    omitted_rows <- attr(x, "na.action")
    attr(x, "na.action") <- NULL
    n <- nrow(x)
    p <- ncol(x)
    engine <- resolve_engine(check_choice(engine, engine_names, "engine"), n)
    scaled <- check_flag(scaled, "scaled")
    seed <- check_seed(seed)
    if (!is.null(cores))
        cores <- usable_cores(check_cores(cores, hint = paste("use cores = 1, or leave it unset",
                                                              "under a future plan")))
    if (!is.null(m0))
        m0 <- check_count(m0, "m0", min = p + 1L, max = n)
    start <- check_search_start(start, n, p, m0, c("auto", start_methods))
    auto <- identical(start, "auto")
    start_size <- if (is.null(m0) && is.character(start)) "rule" else "given"
    check_native_length(as.double(n) * p, "'x' holds n x p =")
    if (!is.null(monitor))
        monitor <- check_monitor(monitor)
    # What depends on m0 (the envelope's steps, the monitors' size) is checked
    # before the start where m0 is known already, else once the start sets it.
    known_m0 <- if (is.numeric(start)) length(start) else m0
    if (!scaled)
        envelope <- check_rule_envelope(envelope, n, p, known_m0)
    monitors <- if (!is.null(known_m0)) search_monitors(monitor, n, p, known_m0)
    safe <- to_safe_scale(x)
    # The search from 'begin', with the monitors and the envelope checked
    # for its m0 where the start set it.
    search_from <- function(begin, again = FALSE) {
        m0 <- length(begin$units)
        if (is.null(known_m0)) {
            # said once: what the default monitors leave out
            monitors <<- if (again) suppressMessages(search_monitors(monitor, n, p, m0))
                         else search_monitors(monitor, n, p, m0)
            if (!scaled && "minOutside" %in% monitors$monitor &&
                inherits(envelope, "fs_envelope"))
                check_envelope(envelope, n, p, m0)
        }
        announce_long_search(search_seconds(n, p, m0, engine),
                             paste("The search of", n, "units on", p, "variables"))
        shape_search(singular_checked_search(safe, begin$units, monitors$monitor, scaled,
                                             engine), x, begin, monitors, start_size)
    }
    first <- if (auto) "boxplot" else start
    announce_long_start(n, p, first)
    res <- search_from(choose_start(safe$x, first, m0, seed))
    # The default start: the boxplot start's search, or the MCD start's
    # where the former has left the majority (R/start-auto.R).
    if (auto) {
        choice <- auto_start_check(safe$x, res, seed)
        if (choice$switched)
            res <- search_from(list(units = as.integer(start_mcd(safe$x, m0, choice$fit)),
                                    method = "mcd"), again = TRUE)
        choice$fit <- NULL
        res$start_choice <- choice
    }
    res$na.action <- omitted_rows
    res$engine <- engine
    # Scaled distances have no envelope: no rule on them.
    if (!is.null(res$minOutside) && !scaled)
        res$outliers <- outlier_rule(res, alpha = 0.01, envelope = envelope,
                                     nsim = rule_sims(0.01), cores = cores)
    res$call <- call
    res
}

# The statistics a search monitors: 'monitor' (NULL: the defaults for n and
# m0, with those left out to save memory as 'omitted'), with what the rule
# reads where minOutside is among them, in the native record's order;
# refused where they would not fit in native vectors.
search_monitors <- function(monitor, n, p, m0) {
    omitted <- NULL
    if (is.null(monitor)) {
        monitor <- default_monitor(n, m0)
        omitted <- attributes(monitor)[c("omitted", "bytes")]
        monitor <- as.vector(monitor)
    }
    if ("minOutside" %in% monitor)
        monitor <- union(monitor, rule_monitor)
    monitor <- monitor_names[monitor_names %in% monitor]
    check_monitor_size(monitor, n, p, m0)
    list(monitor = monitor, omitted = omitted)
}

# The search of the rescaled data safe$x from 'start', monitoring 'monitor',
# with its singular steps found, their distances dropped and a warning,
# on the user's scale. The means, covariances and determinants tell
# singular fits apart; the native search computes them whether or not they
# are stored, and storing them changes no other output.
singular_checked_search <- function(safe, start, monitor, scaled, engine = "exact") {
    fit <- run_search(safe$x, start, monitor = union(monitor, singular_monitor), scaled = scaled,
                      engine = engine)
    steps <- classify_steps(fit)
    fit <- outside_overflow(fit, steps$overflow)
    singular <- singular_table(fit, steps, colnames(safe$x))
    fit$unjudged <- unjudged_entries(fit, steps$singular, safe$x, start)
    if (!is.null(singular)) {
        fit <- drop_singular_distances(fit, singular$m)
        warning(describe_singular(singular, length(fit$m)), call. = FALSE)
    }
    fit <- search_to_user_scale(fit, safe)
    fit[setdiff(singular_monitor, monitor)] <- list(NULL)
    fit$singular <- singular
    fit
}

# The fs_search object of the raw search 'run' of the data x from the start
# 'begin' (units and method): its statistics named by unit, step and
# variable, the covariances unpacked, the membership as logical with each
# unit's joining step.
shape_search <- function(run, x, begin, monitors, start_size) {
    p <- ncol(x)
    m <- run$m
    steps <- length(m)
    inner <- m[-steps]
    vars <- colnames(x)
    named <- function(v, at) if (!is.null(v)) stats::setNames(v, at)
    covariances <- NULL
    if (!is.null(run$covariances)) {
        covariances <- array(t(run$covariances)[packed_index(p), ], c(p, p, steps),
                             list(vars, vars, m))
    }
    membership <- NULL
    joined <- NULL
    if (!is.null(run$membership)) {
        membership <- run$membership == 1L
        dimnames(membership) <- list(rownames(x), m)
        joined <- joining_step(membership, m)
    }
    structure(list(call = NULL, data = x, n = nrow(x), p = p, m0 = length(begin$units), m = m,
                   scaled = run$scaled, start = begin$units, start_method = begin$method,
                   start_size = start_size, monitor = monitors$monitor,
                   distances = run$distances, means = run$means, covariances = covariances,
                   determinants = named(run$determinants, m),
                   membership = membership, joined = joined,
                   maxInside = named(run$maxInside, m), mthDistance = named(run$mthDistance, m),
                   minOutside = named(run$minOutside, inner),
                   nextDistance = named(run$nextDistance, inner),
                   final_order = run$sorted, singular = run$singular,
                   unjudged = run$unjudged, ties = tie_groups(x), moves = run$moves,
                   engine_counts = run$counts,
                   omitted = monitors$omitted),
              class = "fs_search")
}

# The subset size at which each unit entered the subset for the last time
# (m0 for units in every subset), by unit.
joining_step <- function(membership, m) {
    n <- nrow(membership)
    # The cells outside the subset in column-major order, so that within a
    # unit's row the columns increase and the last assignment is its last.
    out <- which(!membership) - 1L
    last_out <- integer(n)
    last_out[out %% n + 1L] <- out %/% n + 1L
    stats::setNames(m[pmin(last_out + 1L, length(m))], rownames(membership))
}

print.fs_search <- function(x, ...) {
    cat("Forward search on ", x$n, " units and ", plural(x$p, "variable"),
        if (x$scaled) " (scaled distances)", "\n", sep = "")
    cat("Start: ", x$m0, " units ",
        switch(x$start_method, given = "given by the caller",
               boxplot = if (x$p == 1L) "between the quartiles (the boxplot start of one variable)"
                         else "inside the robust bivariate boxplots",
               mcd = "closest to the MCD fit", random = "drawn at random"), "\n", sep = "")
    if (!is.null(x$start_choice))
        cat(strwrap(paste0("Chosen by start = \"auto\": ", describe_start_choice(x$start_choice)),
                    exdent = 2),
            sep = "\n")
    cat("Steps: m = ", x$m0, " ... ", x$n, "\n", sep = "")
    if (!is.null(x$engine))
        cat(strwrap(paste0("Engine: ", engine_promise(x$engine,
                                                      sum(x$engine_counts["unproven"])))),
            sep = "\n")
    if (length(x$na.action))
        cat(strwrap(paste0("Left out for missing values: ", plural(length(x$na.action), "row"),
                           " (", format_rows(names(x$na.action)), ")")), sep = "\n")
    if (length(x$omitted$omitted))
        cat(strwrap(paste0(
            "Not kept, to save memory: ", paste(x$omitted$omitted, collapse = " and "),
            " (", format_bytes(x$omitted$bytes), "); monitor = fs_monitor() keeps them",
            if (!is.null(x$moves)) paste0("; the subsets are kept as the units that enter and ",
                                          "leave (as.data.frame(what = \"subsets\"))"))),
            sep = "\n")
    if (!is.null(x$singular))
        cat(strwrap(paste0("Singular: ", describe_singular(x$singular, length(x$m)))),
            sep = "\n")
    if (!is.null(x$outliers))
        print(x$outliers, header = FALSE)
    invisible(x)
}

# The boundary table of the summary: the eight steps from three before the
# signal, or the last eight steps when there is no signal.
summary.fs_search <- function(object, ...) {
    boundary <- as.data.frame(object)
    signal <- if (!is.null(object$outliers)) object$outliers$signal else NA
    rows <- if (is.na(signal)) utils::tail(seq_len(nrow(boundary)), 8L)
        else {
            first <- max(1L, min(match(signal, boundary$m) - 3L, nrow(boundary) - 7L))
            seq.int(first, min(first + 7L, nrow(boundary)))
        }
    entry <- NULL
    if (!is.null(object$joined)) {
        late <- order(object$joined, decreasing = TRUE)[seq_len(min(10L, object$n))]
        entry <- data.frame(unit = names(object$joined)[late], joined = object$joined[late],
                            row.names = NULL)
    }
    structure(list(n = object$n, p = object$p, m0 = object$m0, scaled = object$scaled,
                   start = object$start, start_method = object$start_method,
                   start_choice = object$start_choice,
                   boundary = boundary[rows, , drop = FALSE], signal = signal, entry = entry,
                   outliers = object$outliers, singular = object$singular,
                   steps = length(object$m)),
              class = "summary.fs_search")
}

print.summary.fs_search <- function(x, ...) {
    cat("Forward search on ", x$n, " units and ", plural(x$p, "variable"), "\n", sep = "")
    cat("Start (", x$start_method, ", m0 = ", x$m0, "): ",
        paste(utils::head(x$start, 20L), collapse = " "),
        if (length(x$start) > 20L) " ...", "\n", sep = "")
    if (!is.null(x$start_choice))
        cat(strwrap(paste0("Chosen by start = \"auto\": ", describe_start_choice(x$start_choice)),
                    exdent = 2),
            sep = "\n")
    if (!is.null(x$singular))
        cat(strwrap(paste0("Singular: ", describe_singular(x$singular, x$steps))), sep = "\n")
    if (!is.null(x$boundary) && nrow(x$boundary)) {
        cat("\nDistances at the subset's boundary, ",
            if (is.null(x$signal) || is.na(x$signal)) "last steps"
            else paste0("around the signal at m = ", x$signal),
            if (!is.null(x$singular)) " (NA: singular fit)", ":\n", sep = "")
        print(x$boundary, digits = 4, row.names = FALSE)
    }
    if (!is.null(x$entry)) {
        cat("\nUnits that joined the subset last:\n")
        print(x$entry, row.names = FALSE)
    }
    cat("\n")
    if (!is.null(x$outliers))
        print(x$outliers, notes = FALSE)
    invisible(x)
}

# what = "boundary": the boundary series by m; "distances": every unit's
# distance at every step, in long form; "subsets": the units of the subsets
# of sizes m (by default default_subset_steps()), in long form.
as.data.frame.fs_search <- function(x, row.names = NULL, optional = FALSE,
                                    what = c("boundary", "distances", "subsets"), m = NULL,
                                    ...) {
    what <- check_choice(what, c("boundary", "distances", "subsets"), "what")
    if (what == "subsets")
        return(subsets_frame(x, m, row.names))
    if (what == "distances") {
        d <- monitored_statistic(x, "distances")
        return(data.frame(unit = rep(seq_len(x$n), ncol(d)),
                          name = rep(rownames(x$data), ncol(d)),
                          m = rep(x$m, each = x$n), distance = as.vector(d),
                          row.names = row.names, stringsAsFactors = FALSE))
    }
    steps <- length(x$m)
    pad <- function(v) {
        if (is.null(v)) rep(NA_real_, steps) else c(v, rep(NA_real_, steps - length(v)))
    }
    data.frame(m = x$m, maxInside = pad(x$maxInside), mthDistance = pad(x$mthDistance),
               minOutside = pad(x$minOutside), nextDistance = pad(x$nextDistance),
               row.names = row.names)
}

# The n x T statistic 'what' ("distances" or "membership") of a search: as
# monitored, else from a search again from the same start while it fits in
# on_demand_cell_limit cells, else an error saying how to get it.
monitored_statistic <- function(x, what) {
    if (!is.null(x[[what]]))
        return(x[[what]])
    steps <- length(x$m)
    if (as.double(x$n) * steps > on_demand_cell_limit)
        stop("this plot needs the statistic \"", what, "\", which was not kept (it takes ",
             format_bytes((if (what == "distances") 8 else 4) * as.double(x$n) * steps),
             "); search again with it in 'monitor'", call. = FALSE)
    again <- searched_statistic(x$data, x$start, x$scaled, what)
    dimnames(again) <- list(rownames(x$data), x$m)
    again
}

# The long form of the subsets of x at the sizes m (NULL: the default steps).
subsets_frame <- function(x, m, row.names) {
    signal <- if (!is.null(x$outliers)) x$outliers$signal else NA
    m <- if (is.null(m)) default_subset_steps(x$n, x$m, signal)
         else check_steps_in(m, x$m)
    inside <- search_subsets(x, m)
    where <- which(inside, arr.ind = TRUE)
    data.frame(m = m[where[, 2L]], unit = where[, 1L], name = rownames(x$data)[where[, 1L]],
               row.names = row.names, stringsAsFactors = FALSE)
}

# The subsets of sizes m of a search as an n x length(m) logical matrix:
# from the monitored membership, else from the updating engine's moves,
# else from a search again.
search_subsets <- function(x, m) {
    t <- m - x$m0 + 1L
    if (!is.null(x$membership))
        return(unname(x$membership[, t, drop = FALSE]))
    if (!is.null(x$moves))
        return(unname(subsets_from_moves(x, m)))
    unname(monitored_statistic(x, "membership")[, t, drop = FALSE])
}

# 'm' checked to be whole subset sizes among 'sizes'.
check_steps_in <- function(m, sizes) {
    if (!is.numeric(m) || !length(m) || anyNA(m) || any(!(m %in% sizes)))
        stop("'m' must hold subset sizes of the search, from ", sizes[1L], " to ",
             sizes[length(sizes)], call. = FALSE)
    as.integer(m)
}
