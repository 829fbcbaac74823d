# fs_brush(): the page's data read back in R, and the page driven in a
# headless chromium (skipped where chromium is absent).

# The JSON data of a page, parsed.
page_data <- function(file) {
    html <- paste(readLines(file, warn = FALSE, encoding = "UTF-8"), collapse = "\n")
    at <- regexpr('<script type="application/json" id="fs-data">', html, fixed = TRUE)
    rest <- substring(html, at + attr(at, "match.length"), nchar(html))
    json <- substring(rest, 1L, regexpr("</script>", rest, fixed = TRUE) - 1L)
    jsonlite::fromJSON(json, simplifyVector = TRUE, simplifyMatrix = TRUE)
}

# Membership from the page's toggles (entering and leaving steps, 0-based).
toggled <- function(toggles, steps) {
    t(vapply(toggles, function(tg) {
        state <- logical(steps)
        for (k in seq_along(tg)) state[seq.int(tg[k] + 1L, steps)] <- k %% 2L == 1L
        state
    }, logical(steps)))
}

# Relative agreement to 4 significant digits, the page's rounding.
expect_digits <- function(page, exact) {
    ok <- is.na(page) == is.na(exact)
    expect_true(all(ok))
    expect_lte(max(abs(page - exact) / pmax(abs(exact), 1e-300), na.rm = TRUE), 5e-4)
}

test_that("the hbk page carries the fit's labels, steps, distances and membership", {
    skip_if(is.null(hbk))
    fit <- fs_search(hbk)
    file <- fs_brush(fit, tempfile(fileext = ".html"), browse = FALSE)
    expect_lt(file.size(file), 100e3)
    html <- paste(readLines(file, warn = FALSE), collapse = "\n")
    # Self-contained: no external script, style, font or image.
    expect_false(grepl("<link|src=|@import|url\\(", html))
    expect_identical(setdiff(regmatches(html, gregexpr("https?://[^\"' ]+", html))[[1]],
                             "http://www.w3.org/2000/svg"), character())
    page <- page_data(file)
    expect_identical(page$labels, rownames(fit$data))
    expect_identical(page$vars, colnames(fit$data))
    expect_identical(as.integer(page$steps), fit$m)
    expect_identical(as.integer(page$lines), seq_len(fit$n))
    expect_digits(page$distances, unname(fit$distances))
    expect_identical(toggled(page$inside, length(fit$m)), unname(fit$membership))
    expect_identical(as.integer(page$joined), unname(fit$joined))
    expect_identical(as.integer(page$outliers), fit$outliers$units)
    expect_identical(page$signal, fit$outliers$signal)
    expect_digits(page$minOutside$value, unname(fit$minOutside))
    expect_lte(max(abs(t(page$data) - unname(fit$data)) / abs(unname(fit$data)), na.rm = TRUE), 5e-6)
})

test_that("the minimum-outside panel carries the bands the outlier rule read, or says it has none", {
    skip_if(is.null(hbk))
    sim <- fs_search(hbk)
    exact <- fs_search(hbk, envelope = "exact")
    none <- sim
    none$outliers <- NULL
    n <- 75L
    inner <- sim$m[-length(sim$m)]
    closed <- function(levels)
        unname(unclass(fs_envelope(n, 3L, sim$m0, levels))[as.character(inner), ])
    rule_levels <- c(0.01, 0.99, 0.999, 0.9999, 0.99999, 0.99)
    # The signal bands (99.9% on, and 1 - alpha at m = n - 1 only) times k,
    # from the first step read.
    as_read <- function(B, k, first) {
        B[, 3:6] <- k * B[, 3:6]
        B[inner < first, ] <- NA
        B[inner != n - 1L, 6L] <- NA
        B
    }
    tr <- sim$outliers$trace
    expect_identical(tr$method, "simulation")
    cases <- list(
        list(fit = sim, bands = as_read(tr$bands, tr$k, tr$first), first = tr$first,
             source = paste0("simulated from 1600 searches, signal bands x ",
                             format(tr$k, digits = 4)),
             levels = c("1%", "99%", "99.9% x k", "99.99% x k", "99.999% x k",
                        "1 - alpha = 99% x k, at m = n - 1"), colours = rule_levels),
        # the closed form, read from the half-sample size on
        list(fit = exact, bands = as_read(closed(rule_levels), 1, 40L), first = 40L,
             source = "closed form", colours = rule_levels),
        list(fit = none, bands = closed(c(0.01, 0.5, 0.99, 0.999, 0.9999, 0.99999)), first = NULL,
             source = "closed form (the search has no outlier rule result)",
             colours = c(0.01, 0.5, 0.99, 0.999, 0.9999, 0.99999)))
    for (case in cases) {
        page <- page_data(fs_brush(case$fit, tempfile(fileext = ".html"), browse = FALSE))
        env <- page$envelope
        expect_identical(as.integer(env$m), inner)
        expect_digits(t(env$values), case$bands)
        expect_identical(env$source, case$source)
        expect_identical(env$first, case$first)
        if (!is.null(case$levels))
            expect_identical(env$levels, case$levels)
        # each level in the colour the R plots give it
        expect_identical(env$colours, forwardsearch:::level_colour(case$colours))
    }
})

test_that("thinned pages keep the outliers' trajectories and the exact values at the kept steps", {
    skip_if(is.null(hbk))
    fit <- fs_search(hbk)
    page <- page_data(fs_brush(fit, tempfile(fileext = ".html"), browse = FALSE,
                               lines = 30, cells = 300))
    steps <- as.integer(page$steps)
    lines <- as.integer(page$lines)
    expect_length(lines, 30L)
    expect_true(all(fit$outliers$units %in% lines))
    expect_true(all(c(fit$m0, fit$n, fit$outliers$signal) %in% steps))
    expect_lt(length(steps), length(fit$m))
    cols <- match(steps, fit$m)
    expect_digits(page$distances, unname(fit$distances[lines, cols]))
    expect_identical(toggled(page$inside, length(steps)), unname(fit$membership[, cols]))
    expect_match(page$notes, "thinned|Trajectories of 30 of 75", all = FALSE)
})

test_that("beyond the cells kept, distances and subsets come from the monitored fits", {
    set.seed(3)
    x <- matrix(stats::rnorm(3000 * 2), ncol = 2)
    fit <- suppressMessages(fs_search(x))
    expect_null(fit$distances)
    page <- page_data(fs_brush(fit, tempfile(fileext = ".html"), browse = FALSE, cells = 4e4))
    steps <- as.integer(page$steps)
    again <- engine(fit$data, fit$start, monitor = c("distances", "membership"))
    cols <- match(steps, again$m)
    expect_digits(page$distances, unname(again$distances[as.integer(page$lines), cols]))
    expect_identical(toggled(page$inside, length(steps)), unname(again$membership[, cols] == 1L))
    expect_match(page$notes, "recomputed", all = FALSE)
})

test_that("the random-start page carries the trajectories and each start's subsets", {
    skip_if(is.null(hbk))
    rs <- fs_random_starts(hbk, k = 12, seed = 2)
    page <- page_data(fs_brush(rs, tempfile(fileext = ".html"), browse = FALSE, subsets = 5))
    expect_digits(t(page$trajectories), unname(rs$nextDistance))
    expect_identical(unname(page$starts), unname(rs$starts))
    expect_identical(as.integer(page$kept), 1:5)
    steps <- as.integer(page$steps)
    for (s in c(1L, 5L)) {
        own <- engine(hbk, rs$starts[s, ], monitor = "membership")$membership == 1L
        expect_identical(toggled(page$inside[[s]], length(steps)),
                         unname(own[, steps - rs$m0 + 1L]))
    }
    expect_match(page$notes, "first 5 of 12", all = FALSE)
})

test_that("fs_brush refuses what it cannot draw", {
    skip_if(is.null(hbk))
    fit <- fs_search(hbk)
    rs <- fs_random_starts(hbk, k = 3, seed = 1)
    bad <- list(
        list(quote(fs_brush(1:3)), "'x' must be a result of fs_search"),
        list(quote(fs_brush(fit, file = NA)), "'file' must be a single file name"),
        list(quote(fs_brush(fit, file = "/no/such/dir/a.html")), "'file' must be in an existing"),
        list(quote(fs_brush(fit, browse = "yes")), "'browse' must be TRUE or FALSE"),
        list(quote(fs_brush(fit, lines = 0)), "'lines' must be between"),
        list(quote(fs_brush(rs, data = hbk[-1, ])), "'data' must have the 75 rows"))
    for (case in bad)
        expect_error(eval(case[[1]]), case[[2]], fixed = TRUE)
})

# ---- in the browser ---------------------------------------------------------

chromium <- Sys.which("chromium")
skip_unless_browser <- function() testthat::skip_if(!nzchar(chromium), "chromium not installed")

# Loads a copy of the page with the test driver (brush-driver.js) appended
# and an error trap first in <head>; returns the driver's results.
drive_page <- function(file, actions = list(), fragment = "", size = c(1400, 1000)) {
    html <- paste(readLines(file, warn = FALSE, encoding = "UTF-8"), collapse = "\n")
    trap <- paste0("<script>window.__errors = [];",
                   "window.addEventListener('error', function (e) {",
                   " __errors.push(String(e.message || (e.target && e.target.outerHTML))); }, true);",
                   "window.addEventListener('unhandledrejection', function (e) {",
                   " __errors.push('unhandled: ' + e.reason); });",
                   "var ce = console.error; console.error = function () {",
                   " __errors.push(Array.prototype.join.call(arguments, ' '));",
                   " ce.apply(console, arguments); };</script>")
    plan <- jsonlite::toJSON(list(actions = actions), auto_unbox = TRUE,
                             digits = NA)
    driver <- paste0("<script>window.__plan = ", plan, ";\n",
                     paste(readLines(test_path("brush-driver.js")), collapse = "\n"),
                     "</script>")
    head <- regexpr("<head>", html, fixed = TRUE) + 6L
    body <- regexpr("</body>", html, fixed = TRUE)
    html <- paste0(substr(html, 1L, head - 1L), trap, substr(html, head, body - 1L), driver,
                   substring(html, body, nchar(html)))
    copy <- tempfile(fileext = ".html")
    profile <- tempfile("chromium-")
    on.exit(unlink(c(copy, profile), recursive = TRUE))
    writeLines(html, copy, useBytes = TRUE)
    # The browser runs without what the test run preloads into R (the
    # sanitizer runtime under tools/sanitize.sh), and within a time limit.
    dom <- system2("env", c("-u", "LD_PRELOAD", chromium, "--headless=new", "--disable-gpu",
                            "--no-sandbox", "--allow-file-access-from-files",
                            paste0("--window-size=", size[1L], ",", size[2L]), paste0("--user-data-dir=", profile),
                            "--virtual-time-budget=10000", "--dump-dom",
                            shQuote(paste0("file://", normalizePath(copy), fragment))),
                   stdout = TRUE, stderr = FALSE, timeout = 120)
    dom <- paste(dom, collapse = "\n")
    found <- regmatches(dom, regexpr('<pre id="results">[^<]*</pre>', dom))
    if (!length(found))
        stop("the page wrote no results")
    json <- sub('^<pre id="results">', "", sub("</pre>$", "", found))
    for (e in list(c("&lt;", "<"), c("&gt;", ">"), c("&amp;", "&")))
        json <- gsub(e[1], e[2], json, fixed = TRUE)
    jsonlite::fromJSON(json, simplifyVector = TRUE, simplifyDataFrame = FALSE)
}

units_of <- function(code) sort(as.integer(eval(parse(text = code))))

# The range of each piecewise-linear trajectory (rows of 'series', columns at
# the subset sizes 'm') over [at - w, at + w].
spans <- function(series, m, at, w = 0.3) {
    j <- match(at, m)
    d <- series[, j]
    before <- d + w * (series[, j - 1L] - d)
    after <- d + w * (series[, j + 1L] - d)
    cbind(lo = pmin(before, d, after), hi = pmax(before, d, after))
}

# A band of distances [y0, y1] between the free gaps (no span crosses them)
# of width at least 'min_gap': the 'which'-th band from the top.
band <- function(span, which = 1L, min_gap = 1) {
    o <- order(span[, "lo"])
    lo <- span[o, "lo"]
    hi <- cummax(span[o, "hi"])
    gap <- lo[-1L] - hi[-length(hi)]
    k <- which(gap >= min_gap)
    cuts <- c((hi[k] + lo[k + 1L]) / 2, max(span[, "hi"]) + 2)
    cuts <- rev(cuts)
    c(y0 = cuts[which + 1L], y1 = cuts[which])
}

# The midpoint of the widest gap between the values of v within quantiles.
gap_mid <- function(v, from, to) {
    s <- sort(unique(v))
    s <- s[s >= stats::quantile(v, from) & s <= stats::quantile(v, to)]
    k <- which.max(diff(s))
    (s[k] + s[k + 1L]) / 2
}

test_that("brushing trajectories, points and the slider select what lies under them", {
    skip_unless_browser()
    skip_if(is.null(hbk))
    fit <- fs_search(hbk)
    file <- fs_brush(fit, tempfile(fileext = ".html"), browse = FALSE)
    d <- unname(fit$distances)
    x <- unname(fit$data)

    # Rectangles over the trajectories about a step, bounded inside free
    # gaps; the expected units are those whose trajectory meets them.
    cases <- list(list(at = 40L, which = 1L), list(at = 70L, which = 1L),
                  list(at = 50L, which = 2L))
    actions <- list()
    expected <- list()
    for (case in cases) {
        span <- spans(d, fit$m, case$at)
        b <- band(span, case$which)
        actions[[length(actions) + 1L]] <- list(do = "brush", view = "distances",
                                                x0 = case$at - 0.3, x1 = case$at + 0.3,
                                                y0 = b[["y0"]], y1 = b[["y1"]])
        expected[[length(expected) + 1L]] <- which(span[, "hi"] >= b[["y0"]] &
                                                   span[, "lo"] <= b[["y1"]])
    }
    # A rectangle in the scatterplot of X1 against X2, added with shift.
    xr <- c(gap_mid(x[, 1], 0.05, 0.4), gap_mid(x[, 1], 0.5, 0.9))
    yr <- c(gap_mid(x[, 2], 0.05, 0.4), gap_mid(x[, 2], 0.5, 0.9))
    inside_rect <- which(x[, 1] > xr[1] & x[, 1] < xr[2] & x[, 2] > yr[1] & x[, 2] < yr[2])
    actions[[length(actions) + 1L]] <- list(do = "brush", view = "scatter:1:2", x0 = xr[1],
                                            x1 = xr[2], y0 = yr[1], y1 = yr[2], shift = TRUE)
    expected[[length(expected) + 1L]] <- sort(union(expected[[length(expected)]], inside_rect))
    actions[[length(actions) + 1L]] <- list(do = "key", key = "Escape")
    expected[[length(expected) + 1L]] <- integer()
    slider_m <- c(fit$m0, 45L, fit$outliers$signal, 73L)
    for (m in slider_m)
        actions[[length(actions) + 1L]] <- list(do = "slider", m = m)

    res <- drive_page(file, actions)
    expect_identical(res$errors, list())
    records <- res$records[-1L]
    for (i in seq_along(expected)) {
        expect_true(length(expected[[i]]) > 0L || i == length(expected))
        expect_identical(units_of(records[[i]]$units), as.integer(expected[[i]]),
                         label = paste("selection after action", i))
    }
    # Filled points: the subset at m, as the page drew it and as the pixels
    # at the centres of isolated points show.
    for (k in seq_along(slider_m)) {
        rec <- records[[length(expected) + k]]
        inside <- unname(which(fit$membership[, as.character(slider_m[k])]))
        expect_identical(rec$m, slider_m[k])
        expect_identical(as.integer(rec$drawn), inside)
        expect_gte(length(rec$pixels$filled) + length(rec$pixels$hollow), 10L)
        expect_true(all(rec$pixels$filled %in% inside))
        expect_false(any(rec$pixels$hollow %in% inside))
    }
})

test_that("the URL fragment preselects units, starts and the step", {
    skip_unless_browser()
    skip_if(is.null(hbk))
    fit <- fs_search(hbk)
    res <- drive_page(fs_brush(fit, tempfile(fileext = ".html"), browse = FALSE),
                      fragment = "#sel=11,12,13,14&m=70")
    expect_identical(res$errors, list())
    first <- res$records[[1L]]
    expect_identical(units_of(first$units), 11:14)
    expect_identical(first$m, 70L)
    expect_identical(as.integer(first$drawn), unname(which(fit$membership[, "70"])))

    rs <- fs_random_starts(hbk, k = 20, seed = 4)
    subset_of <- function(s, m)
        which(engine(hbk, rs$starts[s, ], monitor = "membership")$membership[, m - rs$m0 + 1L] == 1L)
    res <- drive_page(fs_brush(rs, tempfile(fileext = ".html"), browse = FALSE),
                      fragment = "#start=3&m=40", actions = list(list(do = "slider", m = 60L)))
    expect_identical(res$errors, list())
    first <- res$records[[1L]]
    expect_identical(units_of(first$starts), 3L)
    expect_identical(units_of(first$subset), subset_of(3L, 40L))
    expect_identical(as.integer(first$drawn), subset_of(3L, 40L))
    expect_identical(as.integer(res$records[[2L]]$drawn), subset_of(3L, 60L))
    expect_match(res$records[[2L]]$hash, "start=3&m=60", fixed = TRUE)
})

test_that("brushing random-start trajectories selects those starts and shows the first's subset", {
    skip_unless_browser()
    skip_if(is.null(hbk))
    rs <- fs_random_starts(hbk, k = 30, seed = 5)
    # The first step with a band of a few trajectories apart from the rest.
    for (at in seq.int(rs$m0 + 1L, 60L)) {
        span <- spans(t(rs$nextDistance), rs$m, at)
        b <- band(span, 1L, min_gap = 0.1)
        hit <- which(span[, "hi"] >= b[["y0"]] & span[, "lo"] <= b[["y1"]])
        if (!anyNA(b) && length(hit) %in% 2:6) break
    }
    res <- drive_page(fs_brush(rs, tempfile(fileext = ".html"), browse = FALSE),
                      fragment = "#m=50",
                      actions = list(list(do = "brush", view = "trajectories", x0 = at - 0.3,
                                          x1 = at + 0.3, y0 = b[["y0"]], y1 = b[["y1"]])))
    expect_identical(res$errors, list())
    rec <- res$records[[2L]]
    expect_gt(length(hit), 0L)
    expect_identical(units_of(rec$starts), hit)
    own <- engine(hbk, rs$starts[min(hit), ], monitor = "membership")$membership[, 50L - rs$m0 + 1L]
    expect_identical(units_of(sub("^#[^\n]*\n", "", rec$subset)), which(own == 1L))
})

test_that("a page of 2000 units on 5 variables stays small and paints quickly", {
    skip_unless_browser()
    set.seed(7)
    x <- matrix(stats::rnorm(2000 * 5), ncol = 5)
    x[1:60, ] <- x[1:60, ] + 3
    fit <- suppressMessages(fs_search(x))
    file <- fs_brush(fit, tempfile(fileext = ".html"), browse = FALSE)
    expect_lt(file.size(file), 3e6)
    res <- drive_page(file, list(list(do = "slider", m = max(page_data(file)$steps))),
                      size = c(900, 700))
    expect_identical(res$errors, list())
    expect_lt(res$timing$painted, 2000)
    expect_identical(length(res$records[[2L]]$drawn), 2000L)
    # At 900 x 700 the views fit the window's width, and every text of the
    # plots, the signal's label near the right end too, lies inside its plot.
    lay <- res$layout
    expect_identical(lay$window, 900L)
    expect_lte(lay$scrollWidth, lay$clientWidth)
    expect_identical(lay$outside, list())
    expect_gt(fit$outliers$signal, 0.9 * fit$n)
    expect_identical(vapply(lay$signal, `[[`, "", "text"),
                     rep(paste("signal m =", fit$outliers$signal), 2L))
    expect_true(all(vapply(lay$signal, `[[`, NA, "inPlot")))
    expect_identical(lay$legend[[1L]]$text, "Bands: closed form")
})

test_that("a page of 20000 units on 5 variables works, thinned", {
    skip_unless_slow()
    skip_unless_browser()
    set.seed(8)
    x <- matrix(stats::rnorm(20000 * 5), ncol = 5)
    x[1:500, ] <- x[1:500, ] + 3
    fit <- suppressMessages(fs_search(x))
    file <- fs_brush(fit, tempfile(fileext = ".html"), browse = FALSE)
    page <- page_data(file)
    expect_match(page$notes, "Trajectories of 2000 of 20000", all = FALSE)
    m <- page$steps[length(page$steps) %/% 2L]
    res <- drive_page(file, list(list(do = "slider", m = m)))
    expect_identical(res$errors, list())
    inside <- forwardsearch:::subset_at(fit, m)
    expect_identical(as.integer(res$records[[2L]]$drawn), which(inside))
})

test_that("names and a title with markup or placeholders open whole, past a malformed fragment", {
    skip_if(is.null(hbk))
    x <- hbk
    rownames(x)[1:4] <- c("<!--<script>", "</script><script>alert(1)</script>", "{{JS}}",
                          "<!-- {{DATA}} -->")
    colnames(x) <- c("<!--", "</SCRIPT >", "{{CSS}}")
    title <- "{{TITLE}} {{JS}} <!--<script> & </title>"
    fit <- fs_search(x)
    file <- fs_brush(fit, tempfile(fileext = ".html"), browse = FALSE, title = title)
    html <- paste(readLines(file, warn = FALSE, encoding = "UTF-8"), collapse = "\n")
    # The page's own two script elements and nothing that opens another or
    # an HTML comment.
    expect_identical(lengths(regmatches(html, gregexpr("<script", html, ignore.case = TRUE))), 2L)
    expect_false(grepl("<!--", html, fixed = TRUE))
    page <- page_data(file)
    expect_identical(page$labels, rownames(x))
    expect_identical(page$vars, colnames(x))
    expect_identical(page$title, title)

    skip_unless_browser()
    res <- drive_page(file, fragment = "#junk=%E0%A4%A&sel=11,12,13,14&m=70")
    expect_identical(res$errors, list())
    expect_identical(res$labels, rownames(x))
    expect_identical(res$vars, colnames(x))
    expect_identical(res$layout$title, title)
    first <- res$records[[1L]]
    expect_identical(units_of(first$units), 11:14)
    expect_identical(first$m, 70L)
    expect_identical(as.integer(first$drawn), unname(which(fit$membership[, "70"])))
    # The legend names the bands the rule read.
    tr <- fit$outliers$trace
    expect_identical(res$layout$legend[[1L]]$text,
                     paste0("Bands: simulated from 1600 searches, signal bands x ",
                            format(tr$k, digits = 4)))
    expect_identical(res$layout$outside, list())
    expect_lte(res$layout$scrollWidth, res$layout$clientWidth)
})

test_that("one variable: the pages plot it against the row number and brush it", {
    set.seed(11)
    y <- stats::rnorm(40)
    y[1:3] <- y[1:3] + 7
    fit <- fs_search(y)
    rs <- fs_random_starts(y, k = 5, seed = 1)
    page <- page_data(fs_brush(rs, tempfile(fileext = ".html"), browse = FALSE))
    steps <- as.integer(page$steps)
    own <- engine(y, rs$starts[2L, ], monitor = "membership")$membership == 1L
    expect_identical(toggled(page$inside[[2L]], length(steps)), unname(own[, steps - rs$m0 + 1L]))

    skip_unless_browser()
    m <- fit$m[length(fit$m) %/% 2L]
    res <- drive_page(fs_brush(fit, tempfile(fileext = ".html"), browse = FALSE),
                      actions = list(list(do = "brush", view = "scatter:row:1", x0 = 0.5, x1 = 40.5,
                                          y0 = 4, y1 = max(y) + 1),
                                     list(do = "slider", m = m)),
                      size = c(900, 700))
    expect_identical(res$errors, list())
    expect_identical(units_of(res$records[[2L]]$units), which(y > 4))
    inside <- unname(which(fit$membership[, as.character(m)]))
    rec <- res$records[[3L]]
    expect_identical(as.integer(rec$drawn), inside)
    expect_gte(length(rec$pixels$filled) + length(rec$pixels$hollow), 10L)
    expect_true(all(rec$pixels$filled %in% inside))
    expect_false(any(rec$pixels$hollow %in% inside))
    expect_lte(res$layout$scrollWidth, res$layout$clientWidth)
    expect_identical(res$layout$outside, list())

    res <- drive_page(fs_brush(rs, tempfile(fileext = ".html"), browse = FALSE),
                      fragment = "#start=2&m=30")
    expect_identical(res$errors, list())
    expect_identical(as.integer(res$records[[1L]]$drawn), which(own[, 30L - rs$m0 + 1L]))
})

test_that("the range of a column far from 0 is shown with the digits that tell its ends apart", {
    skip_unless_browser()
    set.seed(12)
    x <- matrix(stats::rnorm(120), 40, 3)
    x[, 1] <- x[, 1] + 1e12
    res <- drive_page(fs_brush(fs_search(x), tempfile(fileext = ".html"), browse = FALSE))
    expect_identical(res$errors, list())
    shown <- unlist(res$layout$ranges)
    for (j in 1:3) {
        view <- paste0("scatter:", j, ":", j, ": ")
        text <- paste(sub(view, "", shown[startsWith(shown, view)], fixed = TRUE), collapse = " ")
        ends <- as.numeric(strsplit(text, " to ", fixed = TRUE)[[1L]])
        expect_length(ends, 2L)
        expect_lt(ends[1L], ends[2L])
        expect_lt(max(abs(ends - range(x[, j]))), 0.01 * diff(range(x[, j])))
    }
})

test_that("the page of a clustering colours each group's units and starts", {
    cl <- fs_clusters(faithful, k = 60, seed = 1)
    file <- fs_brush(cl, tempfile(fileext = ".html"), browse = FALSE)
    page <- page_data(file)
    expect_identical(as.integer(page$groups$unit), unname(cl$labels))
    expect_identical(as.integer(page$groups$start), cl$start_group)
    skip_unless_browser()
    colours <- c(forwardsearch:::group_colour(1:2), forwardsearch:::unassigned_colour)
    # Units at least 8 px (on the panel of about 300 px) from every other in
    # the panel of eruptions against waiting, of each label.
    x <- as.matrix(faithful)
    scaled <- sweep(sweep(x, 2L, apply(x, 2L, min)), 2L, diff(apply(x, 2L, range)), "/") * 300
    apart <- apply(as.matrix(dist(scaled)) + diag(Inf, 272), 1L, min) > 8
    probe_units <- unlist(lapply(0:2, function(g) utils::head(which(apart & cl$labels == g), 3L)))
    expect_true(all(0:2 %in% cl$labels[probe_units]))
    # A step where only the starts of one group lie high: each group's peak.
    peak <- vapply(1:2, function(g) {
        s <- which(cl$start_group == g)[1L]
        m <- cl$random$peak[s]
        c(m, cl$random$nextDistance[as.character(m), s])
    }, numeric(2))
    res <- drive_page(file, actions = list(
        list(do = "probe", view = "scatter:1:2", x = x[probe_units, 1L], y = x[probe_units, 2L],
             dx = 3),
        list(do = "probe", view = "scatter:1:2", x = x[probe_units, 1L], y = x[probe_units, 2L],
             dx = -3),
        list(do = "probe", view = "trajectories", x = peak[1L, ], y = peak[2L, ])))
    expect_identical(res$errors, list())
    # Points are rings (no start's subset is shown) and lines are drawn
    # with some transparency, both smoothed: each probe takes the nearest
    # of the colours, on whichever side of the ring was drawn.
    rgb_of <- function(h) grDevices::col2rgb(h)[, 1L]
    nearest <- function(h, choices) {
        which.min(vapply(choices, function(c) sum((rgb_of(h) - rgb_of(c))^2), 0))
    }
    ring <- ifelse(res$probes[[1L]] == "#000000", res$probes[[2L]], res$probes[[1L]])
    expect_false(any(ring == "#000000"))
    labels <- unname(cl$labels[probe_units])
    expect_identical(unname(vapply(ring, nearest, 1L, choices = c(colours, "#444444"))),
                     ifelse(labels == 0L, 3L, labels))
    nearest <- vapply(res$probes[[3L]], nearest, 1L, choices = c(colours[1:2], "#464646"))
    expect_identical(unname(nearest), 1:2)
})
