# Work handed to workers that fail: each piece computed leaves a file in a
# directory, named by the piece and the process that computed it, and the piece 'fatal' kills its
# own process when a worker runs it. Each case runs in a child process
# (in_child), so that the workers it starts and kills, and the future plan
# it sets, end with it.
dead_worker_run <- function(backend) {
    work <- function(piece, dir, parent) {
        file.create(tempfile(sprintf("%d-%d-", piece, Sys.getpid()), dir))
        if (piece == 3L && Sys.getpid() != parent) tools::pskill(Sys.getpid())
        piece * 10L
    }
    environment(work) <- globalenv()
    cluster <- if (backend == "future") {
        future::plan(future::multisession, workers = 2L)
        "future"
    } else {
        parallel::makePSOCKcluster(2L)
    }
    dir <- tempfile()
    dir.create(dir)
    warned <- character()
    map <- function() {
        withCallingHandlers(
            forwardsearch:::map_pieces(1:6, work, dir, Sys.getpid(), piece_size = 1L,
                                       cluster = cluster),
            warning = function(w) {
                warned <<- c(warned, conditionMessage(w))
                invokeRestart("muffleWarning")
            })
    }
    values <- unlist(map())
    runs <- utils::read.table(text = sub("^([0-9]+)-([0-9]+)-.*", "\\1 \\2", list.files(dir)),
                              col.names = c("piece", "pid"))
    again <- if (backend == "psock") tryCatch(map(), error = conditionMessage)
    list(values = values, warned = warned, runs = runs, parent = Sys.getpid(), again = again)
}

# The pieces that arrived from a worker are never computed again: only the
# ones whose worker died (or that went to the dead worker) are, here.
expect_arrived_pieces_kept <- function(out) {
    expect_identical(out$values, 1:6 * 10L)
    in_workers <- out$runs$piece[out$runs$pid != out$parent]
    here <- out$runs$piece[out$runs$pid == out$parent]
    expect_true(3L %in% in_workers)
    expect_true(3L %in% here)
    expect_length(intersect(setdiff(in_workers, 3L), here), 0L)
    expect_false(anyDuplicated(here) > 0L)
    expect_length(out$warned, 1L)
    expect_match(out$warned, paste0(length(here), " of 6 pieces failed"))
}

test_that("a worker of a PSOCK cluster that dies loses only its piece, and the cluster is named broken", {
    out <- in_child(dead_worker_run, list("psock"), timeout = 120)
    expect_arrived_pieces_kept(out)
    expect_identical(sort(out$runs$piece[out$runs$pid == out$parent]), 3L)
    expect_match(out$warned, "piece 3 \\(its worker process ended.*1 worker of 'cluster' ended, .*broken")
    expect_match(out$again, "'cluster' is broken: a worker does not answer")
})

test_that("a worker of a future plan that dies loses only the pieces it had not returned", {
    skip_if_not_installed("future")
    out <- in_child(dead_worker_run, list("future"), timeout = 120)
    expect_arrived_pieces_kept(out)
    expect_match(out$warned, "a worker of the future plan ended: set the plan again")
})

test_that("future workers load the package from the library it was loaded from", {
    skip_if_not_installed("future")
    lib <- dirname(system.file(package = "forwardsearch"))
    out <- callr::r(function(lib) {
        # this process, and the workers it starts, know the package's
        # library only from library(lib.loc = )
        .libPaths(setdiff(.libPaths(), lib))
        Sys.unsetenv(c("R_LIBS", "R_LIBS_USER"))
        library(forwardsearch, lib.loc = lib)
        future::plan(future::multisession, workers = 2L)
        finds <- future::value(future::future(nzchar(system.file(package = "forwardsearch")),
                                              packages = character()))
        set.seed(36)
        x <- matrix(stats::rnorm(30 * 2), 30, 2)
        warned <- character()
        planned <- withCallingHandlers(
            fs_random_starts(x, k = 8, seed = 4, cluster = "future"),
            warning = function(w) {
                warned <<- c(warned, conditionMessage(w))
                invokeRestart("muffleWarning")
            })
        one <- fs_random_starts(x, k = 8, seed = 4)
        list(finds = finds, warned = warned,
             same = identical(planned$nextDistance, one$nextDistance))
    }, list(lib), timeout = 120)
    if (out$finds)
        skip("the workers find the package in their own libraries")
    expect_identical(out$warned, character())
    expect_true(out$same)
})

test_that("warnings raised in workers reach the caller once each, as a run in this process gives them", {
    work <- function(piece) {
        warning("piece ", piece %% 2L, " warns")
        piece
    }
    caught <- function(...) {
        warned <- character()
        values <- withCallingHandlers(forwardsearch:::map_pieces(1:4, work, piece_size = 1L, ...),
                                      warning = function(w) {
                                          warned <<- c(warned, conditionMessage(w))
                                          invokeRestart("muffleWarning")
                                      })
        list(values = unlist(values), warned = sort(unique(warned)), count = length(warned))
    }
    here <- caught()
    cluster <- parallel::makePSOCKcluster(2L)
    on.exit(parallel::stopCluster(cluster))
    for (run in list(caught(cores = 2L), caught(cluster = cluster))) {
        expect_identical(run$values, 1:4)
        expect_identical(run$warned, here$warned)
        expect_identical(run$count, 2L)
    }
})
