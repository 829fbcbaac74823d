# The rule's simulated series kept on disk: read back in a fresh session
# cache as they were written, never from a file that is not exactly theirs,
# within the bound, and only in the directory of this session.

ns <- asNamespace("forwardsearch")

# How many times 'code' simulates series.
count_simulations <- function(code) {
    calls <- 0
    suppressMessages(trace("simulated_series", where = ns, print = FALSE,
                           tracer = function() calls <<- calls + 1))
    on.exit(suppressMessages(untrace("simulated_series", where = ns)))
    force(code)
    calls
}

# The series of the rule for n = 20, p = 2 from m0 units of a random start.
lookup <- function(m0 = 5L, nsim = 200L) {
    simulation_entry(20L, 2L, m0, "random", FALSE, nsim)$series
}
key_of <- function(m0 = 5L, nsim = 200L) paste(20L, 2L, m0, "random", FALSE, nsim)
dims <- c(17L, 200L)

test_that("a fresh session reads the series back from disk, identical", {
    fs_cache_clear()
    n_written <- count_simulations(first <- lookup())
    path <- cache_path(key_of())
    expect_identical(n_written, 1)
    expect_true(file.exists(path))
    expect_match(basename(path), "^series_[A-Za-z0-9._]+\\.fsc$")
    expect_identical(readBin(path, "raw", 8L), charToRaw("FSSERIES"))
    if (.Platform$OS.type != "windows")
        expect_identical(format(file.info(dirname(path))$mode), "700")
    Sys.setFileTime(path, Sys.time() - 3600)
    forget_simulations()
    expect_identical(count_simulations(again <- lookup()), 0)
    expect_identical(again, first)
    # touched on read: the least recently used is the least recently read
    expect_lt(difftime(Sys.time(), file.mtime(path), units = "secs"), 600)
    # the same series as simulated with no cache at all
    old <- options(forwardsearch.cache = FALSE)
    on.exit(options(old))
    forget_simulations()
    expect_identical(lookup(), first)
    expect_identical(withVisible(fs_cache_clear()), list(value = 1L, visible = FALSE))
    expect_false(file.exists(path))
})

test_that("options(forwardsearch.cache = FALSE) neither writes nor reads the disk", {
    fs_cache_clear()
    lookup(m0 = 6L)
    path <- cache_path(key_of(m0 = 6L))
    Sys.setFileTime(path, Sys.time() - 3600)
    before <- file.mtime(path)
    old <- options(forwardsearch.cache = FALSE)
    on.exit(options(old))
    forget_simulations()
    expect_identical(count_simulations(lookup(m0 = 6L)), 1)
    lookup(m0 = 7L)
    expect_identical(list.files(cache_dir()), basename(path))
    expect_identical(file.mtime(path), before)
    options(forwardsearch.cache = "yes")
    forget_simulations()
    expect_error(lookup(), "option 'forwardsearch.cache' must be TRUE or FALSE")
})

test_that("a damaged, foreign or other key's file is removed and the series simulated afresh", {
    old <- options(forwardsearch.cache = FALSE)
    forget_simulations()
    fresh <- lookup()
    options(old)
    fs_cache_clear()
    lookup()
    path <- cache_path(key_of())
    good <- readBin(path, "raw", file.size(path))
    head <- length(series_header(key_of(), cache_version(), dims))
    flip <- function(bytes, at) replace(bytes, at, xor(bytes[at], as.raw(0x10)))
    # A file of the right header and a valid checksum over the doubles v.
    forged <- function(v, key = key_of(), version = cache_version()) {
        body <- writeBin(as.double(v), raw(), size = 8L, endian = "little")
        c(series_header(key, version, dims), body, int_bytes(series_checksum(body)))
    }
    other_version <- gsub("[0-9]", "9", cache_version())
    lookup(m0 = 6L) # another key's file, of the same length
    other_key <- readBin(cache_path(key_of(m0 = 6L)), "raw", length(good))
    file_bytes <- function(write) {
        file <- tempfile()
        write(file)
        readBin(file, "raw", file.size(file))
    }
    damaged <- list(
        "truncated" = good[seq_len(length(good) %/% 2L)],
        "empty" = raw(),
        "a byte of the series flipped" = flip(good, head + 1001L),
        "a byte of the header flipped" = flip(good, 10L),
        "a byte of the checksum flipped" = flip(good, length(good)),
        "a byte appended" = c(good, as.raw(0)),
        "another key's file" = other_key,
        "another version's file" = forged(fresh, version = other_version),
        "a negative value, checksum valid" = forged(replace(fresh, 50L, -1)),
        "an infinite value, checksum valid" = forged(replace(fresh, 50L, Inf)),
        "NaN, checksum valid" = forged(replace(fresh, 50L, NaN)),
        "an RDS file of other series" = file_bytes(function(f) saveRDS(fresh + 1, f)),
        "an uncompressed RDS file" = file_bytes(function(f) saveRDS(fresh + 1, f,
                                                                    compress = FALSE)),
        "a text file" = charToRaw("FSSERIES\n1 2 3\n"))
    expect_identical(nchar(other_version), nchar(cache_version()))
    expect_identical(length(forged(fresh)), length(good))
    for (case in names(damaged)) {
        writeBin(damaged[[case]], path)
        forget_simulations()
        expect_identical(count_simulations(series <- lookup()), 1, label = case)
        expect_identical(series, fresh, label = case)
        expect_identical(readBin(path, "raw", file.size(path) + 1), good, label = case)
    }
})

test_that("the bound removes the least recently used files first", {
    fs_cache_clear()
    lookup(m0 = 5L)
    size <- file.size(cache_path(key_of(m0 = 5L)))
    old <- options(forwardsearch.cache_bytes = 2.5 * size)
    on.exit(options(old))
    lookup(m0 = 6L)
    a <- cache_path(key_of(m0 = 5L))
    b <- cache_path(key_of(m0 = 6L))
    Sys.setFileTime(a, Sys.time() - 300)
    Sys.setFileTime(b, Sys.time() - 200)
    forget_simulations()
    lookup(m0 = 5L) # read: a is now the more recently used
    lookup(m0 = 7L)
    expect_setequal(list.files(cache_dir()), basename(c(a, cache_path(key_of(m0 = 7L)))))
    # a bound below one file keeps the series for the session only
    options(forwardsearch.cache_bytes = size - 1)
    lookup(m0 = 8L)
    expect_false(file.exists(cache_path(key_of(m0 = 8L))))
    expect_false(is.null(simulation_cache[[key_of(m0 = 8L)]]))
    options(forwardsearch.cache_bytes = -1)
    expect_error(lookup(m0 = 9L), "option 'forwardsearch.cache_bytes' must be a number of bytes")
})

test_that("the cache is written in the session's directories only", {
    skip_if_not_installed("callr")
    # A child with its own home, XDG cache and R_USER_CACHE_DIR: under R CMD
    # check the cache is in the session's temporary directory, else in
    # R_USER_CACHE_DIR; nothing goes to the home or the XDG directory.
    for (checking in c("", "forwardsearch")) {
        root <- tempfile("homes-")
        dirs <- file.path(root, c("home", "xdg", "user"))
        for (d in dirs) dir.create(d, recursive = TRUE)
        out <- callr::r(function() {
            options(forwardsearch.cores = 1)
            set.seed(1)
            forwardsearch::fs_search(matrix(stats::rnorm(40), 20, 2), start = "random",
                                     seed = 1)
            list.files(tempdir(), recursive = TRUE)
        }, env = c(callr::rcmd_safe_env(), HOME = dirs[1], XDG_CACHE_HOME = dirs[2],
                   R_USER_CACHE_DIR = dirs[3], `_R_CHECK_PACKAGE_NAME_` = checking))
        written <- list.files(root, recursive = TRUE, all.files = TRUE)
        # the rule's default number of searches at 1%
        series <- paste0("series_20_2_default_random_FALSE_", forwardsearch:::rule_sims(0.01), "_")
        file <- paste0("R/forwardsearch/", series, "v_")
        if (nzchar(checking)) {
            expect_length(written, 0L)
            expect_length(grep(paste0("^forwardsearch-cache/", series, "v_"),
                               out), 1L)
        } else {
            # the series and the factor k calibrated on them
            expect_length(written, 2L)
            expect_match(written, paste0("^user/R/forwardsearch/", series))
            expect_length(grep(paste0("^user/", file), written), 1L)
        }
        unlink(root, recursive = TRUE)
    }
})

test_that("the factor k read back from the disk is the one calibrated, for each alpha and m0", {
    # a fresh session cache each time: the first call fills the disk, the
    # second reads the factor from it, which a damaged file would not give
    set.seed(2)
    x <- matrix(rnorm(60), 20, 3)
    cache <- asNamespace("forwardsearch")$simulation_cache
    fresh <- function() rm(list = ls(cache), envir = cache)
    fit <- fs_search(x, start = "random", seed = 1)
    for (alpha in c(0.01, 0.05)) {
        fresh()
        calibrated <- fs_outliers(fit, alpha = alpha, nsim = 1000)$trace$k
        fresh()
        expect_identical(fs_outliers(fit, alpha = alpha, nsim = 1000)$trace$k, calibrated)
        entry <- forwardsearch:::simulation_entry(20, 3, NULL, "random", FALSE, 1000L)
        expect_identical(calibrated, forwardsearch:::calibrated_factor(entry$series, 20, 3,
                                                                       fit$m0, alpha))
    }
})

test_that("each engine is served its own simulated series, from the same samples", {
    fs_cache_clear()
    forget_simulations()
    exact <- lookup(m0 = 8L)
    n_update <- count_simulations(
        updated <- simulation_entry(20L, 2L, 8L, "random", FALSE, 200L, engine = "update"))
    # a series of the updating engine is searched afresh, not the exact one reused
    expect_identical(n_update, 1)
    expect_identical(updated$engine, "update")
    expect_false(identical(cache_path(updated$key), cache_path(key_of(m0 = 8L))))
    expect_true(file.exists(cache_path(updated$key)))
    # the same samples: the same searches to rounding
    expect_identical(is.na(updated$series), is.na(exact))
    expect_lt(rel_diff(updated$series[!is.na(exact)], exact[!is.na(exact)]), tol_lapack)
    # from disk in a fresh session, each key still gives its own engine's series
    forget_simulations()
    expect_identical(count_simulations(again <- lookup(m0 = 8L)), 0)
    expect_identical(again, exact)
    expect_identical(simulation_entry(20L, 2L, 8L, "random", FALSE, 200L,
                                      engine = "update")$series, updated$series)
    fs_cache_clear()
})
