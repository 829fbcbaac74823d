# Guarded native calls: every output and workspace vector is passed one guard
# block longer than the entry point may use, the block filled with a
# sentinel, so that a test sees any write past the documented end. The block
# is longer than any row or column of the shapes used with it, so an
# overrun by a whole row or column lands in it too.

guard_block <- 64L
guard_double <- -12345.5
guard_int <- -424242L

guard_fill <- function(v) {
    if (is.integer(v)) rep(guard_int, guard_block) else rep(guard_double, guard_block)
}

# A pending .C call: 'args' at their documented sizes, 'guarded' the names of
# the vectors to lengthen, everything else only read.
native_call <- function(name, args, guarded) {
    list(name = name, args = args, guarded = guarded)
}

# Runs pending calls with their guards in place. With 'child' TRUE they run
# one after another in a fresh R process that is killed after 'timeout'
# seconds, so that a crash or a call that never ends fails the test instead
# of taking the test run with it (in process all the same when the
# environment sets FS_TEST_IN_PROCESS=true, as under valgrind, which must see
# every native call). Returns, per call, the vectors as the
# entry point left them, cut back to their documented sizes, with the
# attribute "guards" telling for each guarded vector whether its block
# survived.
run_guarded <- function(calls, child = FALSE, timeout = 60) {
    lengthened <- lapply(calls, function(cl) {
        for (a in cl$guarded)
            cl$args[[a]] <- c(cl$args[[a]], guard_fill(cl$args[[a]]))
        cl
    })
    run <- function(calls) {
        lapply(calls, function(cl) {
            do.call(.C, c(list(cl$name), cl$args, list(NAOK = TRUE, PACKAGE = "forwardsearch")))
        })
    }
    environment(run) <- baseenv()
    outs <- if (child && !identical(Sys.getenv("FS_TEST_IN_PROCESS"), "true")) {
        testthat::skip_if_not_installed("callr")
        callr::r(function(run, calls) {
            loadNamespace("forwardsearch")
            run(calls)
        }, list(run, lengthened), timeout = timeout)
    } else {
        run(lengthened)
    }
    Map(function(cl, out) {
        guards <- vapply(cl$guarded, function(a) {
            len <- length(cl$args[[a]])
            identical(out[[a]][len + seq_len(guard_block)], guard_fill(cl$args[[a]]))
        }, NA)
        for (a in cl$guarded)
            out[[a]] <- out[[a]][seq_len(length(cl$args[[a]]))]
        attr(out, "guards") <- guards
        out
    }, calls, outs)
}

# Checks common to every guarded call: no guard block touched and every
# argument outside 'guarded' handed back exactly as it was passed.
expect_guards_and_inputs <- function(call, out, label) {
    guards <- attr(out, "guards")
    testthat::expect_true(all(guards), label = paste0(label, ": guard blocks intact (broken: ",
                                                      paste(names(guards)[!guards], collapse = ", "),
                                                      ")"))
    for (a in setdiff(names(call$args), call$guarded))
        testthat::expect_identical(out[[a]], call$args[[a]], label = paste0(label, ": input ", a))
}

# A valid start for n units: m0 distinct 0-based indices in a random order.
random_start0 <- function(n, m0) sample.int(n, m0) - 1L

# The FStrelk call for a shape, all outputs filled with -99 (membership with
# 7) and at their documented sizes where their flag is set, length-one
# placeholders where it is not. Every vector is guarded except x and the
# scalar inputs.
strelk_call <- function(x, start0, m0 = length(start0), flags = rep(1L, 9), scaled = 0L) {
    n <- nrow(x)
    p <- ncol(x)
    steps <- max(n - m0 + 1L, 1L)
    size <- function(k, len) if (flags[k] != 0L) len else 1L
    fill <- function(len) rep(-99, len)
    args <- list(
        x = as.double(x), n = as.integer(n), p = as.integer(p),
        subset = as.integer(c(start0, rep(-3L, max(n - length(start0), 0L)))),
        m0 = as.integer(m0), monitor = as.integer(flags), scaled = as.integer(scaled),
        distances = fill(size(1, n * steps)), means = fill(size(2, steps * p)),
        covariances = fill(size(3, steps * p * (p + 1) / 2)), determinants = fill(size(4, steps)),
        membership = rep(7L, size(5, n * steps)), maxInside = fill(size(6, steps)),
        mthDistance = fill(size(7, steps)), minOutside = fill(size(8, steps)),
        nextDistance = fill(size(9, steps)),
        subsetData = fill(n * p), centered = fill(n * p), center = fill(p), dist = fill(n),
        scratch = fill(n), qrWork = fill(n), order = rep(-5L, n))
    native_call("FStrelk", args,
                c("subset", "distances", "means", "covariances", "determinants", "membership",
                  "maxInside", "mthDistance", "minOutside", "nextDistance", "subsetData",
                  "centered", "center", "dist", "scratch", "qrWork", "order"))
}

# Calls 'fun' with 'args' in a fresh R process with the package loaded and
# this session's forwardsearch options, killed after 'timeout' seconds;
# returns its value, or fails the calling test when the child crashed or did
# not end in time. 'fun' must be self-contained: it runs in the child's
# global environment.
in_child <- function(fun, args = list(), timeout = 60) {
    testthat::skip_if_not_installed("callr")
    environment(fun) <- globalenv()
    callr::r(function(fun, args, opts) {
        options(opts)
        loadNamespace("forwardsearch")
        do.call(fun, args)
    }, list(fun, args, options()[grep("^forwardsearch[.]", names(options()))]),
    timeout = timeout)
}
