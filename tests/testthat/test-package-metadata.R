# The package as R shows it: its citation and its examples.

test_that("citation() prints an author and a year without warnings", {
    expect_no_warning(cite <- utils::citation("forwardsearch"))
    text <- format(cite, style = "text")
    expect_false(any(grepl("????", text, fixed = TRUE)))
    expect_match(text[1], "\\((19|20)[0-9]{2}\\)")
})

test_that("every example that draws random numbers sets the seed first", {
    db <- tools::Rd_db("forwardsearch")
    for (page in names(db)) {
        file <- tempfile()
        tools::Rd2ex(db[[page]], file)
        code <- if (file.exists(file)) readLines(file) else character()
        draws <- grep("\\b(rnorm|runif|sample|rt|rexp)\\(", code)
        seeds <- grep("set\\.seed\\(", code)
        if (length(draws))
            expect_true(length(seeds) && min(seeds) < min(draws), label = page)
    }
})

test_that("the shared object exports the library's seven functions and its init only", {
    so <- getLoadedDLLs()[["forwardsearch"]][["path"]]
    nm <- Sys.which("nm")
    skip_if(!nzchar(nm), "no nm")
    out <- system2(nm, c("-D", "--defined-only", shQuote(so)), stdout = TRUE)
    symbols <- sub("^\\S+\\s+\\S\\s+", "", out)
    symbols <- symbols[!grepl("^_", symbols)]  # the linker's _init, _fini and the like
    expect_setequal(symbols, c("FStrelk", "FStrelkRandomStart", "FScdfk", "FScomputeEnvelope",
                               "b_spline", "outcor", "dsum", "R_init_forwardsearch"))
    # the internal routines are found through their registration
    routines <- getDLLRegisteredRoutines("forwardsearch")$.Call
    expect_true(all(c("fs_pair_boxplot", "fs_inner_contours", "fs_min_outside") %in%
                    names(routines)))
})
