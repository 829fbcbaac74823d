# The rule says what it did: the condition and step of the signal, where the
# superimposed envelopes stopped, and the steps beyond each band.

test_that("the trace of hbk names the signal, the stop and the exceedances", {
    skip_if_not_installed("robustbase")
    fit <- fs_search(robustbase::hbk[, 1:3], envelope = "exact")
    out <- fit$outliers
    tr <- out$trace
    expect_identical(out$signal, 61L)
    expect_identical(tr$condition, "a99999")
    expect_identical(tr$validation$n_star, out$homogeneous + 1L)
    expect_identical(tr$first, as.integer(ceiling((75 + 3 + 1) / 2)))
    # Exceedances counted against the closed form, by hand.
    env <- unclass(fs_envelope(75, 3, fit$m0, c(0.01, 0.99, 0.999, 0.9999, 0.99999)))
    d <- fit$minOutside
    read <- as.integer(names(d)) >= tr$first
    counts <- c(sum(read & d < env[, 1]), colSums(read & d > env[, -1]))
    expect_equal(tr$exceedances$steps, unname(counts))
    text <- capture.output(summary(out))
    expect_match(text, "Signal: d\\(m\\) above the 99.999% band", all = FALSE)
    expect_match(text, "stopped at n\\* = 62", all = FALSE)
    pdf(NULL)
    on.exit(dev.off())
    expect_silent(plot(out))
})

test_that("an unconfirmed signal and no signal are said as such", {
    set.seed(8)
    fit <- fs_search(matrix(rnorm(300), 100, 3), envelope = "exact")
    expect_true(is.na(fit$outliers$signal))
    expect_null(fit$outliers$trace$condition)
    expect_match(capture.output(print(fit$outliers)), "No signal", all = FALSE)
})

test_that("scaled distances are not read against envelopes", {
    set.seed(9)
    fit <- fs_search(matrix(rnorm(200), 50, 4), start = "random", seed = 1, scaled = TRUE)
    expect_null(fit$outliers)
    expect_error(fs_outliers(fit), "scaled distances")
})

test_that("the levels listed at the signal and the table agree with the condition that fired", {
    # Small samples whose values lie between a simulated signal band and k
    # times it; the rule reads k times the band, and so must the trace.
    for (seed in c(15, 68, 121, 330, 354, 20, 23)) {
        out <- fs_search(contaminated_20x5(seed))$outliers
        tr <- out$trace
        ex <- tr$exceedances
        label <- paste("seed", seed)
        top <- ex[ex$level == "99.999%", ]
        if (is.na(out$signal)) {
            # a value above 99.999% anywhere read is a signal
            expect_identical(top$steps, 0, label = label)
            next
        }
        level <- forwardsearch:::signal_rules$level[forwardsearch:::signal_rules$name ==
                                                       tr$condition]
        read <- if (is.na(level)) "99% x .* \\(1 - alpha\\)$"
                else paste0("^", forwardsearch:::format_level(level), "$")
        expect_true(any(grepl(read, tr$exceeded)), label = label)
        # 99.999% exceeded at the signal is the first condition of the rule
        expect_identical("99.999%" %in% tr$exceeded, tr$condition == "a99999", label = label)
        if (!is.na(top$first))
            expect_gte(top$first, out$signal, label = label)
        if (tr$condition == "a99999")
            expect_identical(top$first, out$signal, label = label)
    }
})

test_that("the table says which bands carry the factor k", {
    out <- fs_search(contaminated_20x5(15))$outliers
    k <- forwardsearch:::format_factor(out$trace$k)
    expect_identical(out$trace$exceedances$band,
                     c("simulated", "simulated", rep(paste("simulated x", k), 3)))
    text <- gsub("\\s+", " ", paste(capture.output(print(out)), collapse = " "))
    expect_match(text, paste0("signal bands x ", k), fixed = TRUE)
    expect_match(text, "Steps beyond the bands as read")
    exact <- fs_search(robustbase::hbk[, 1:3], envelope = "exact")$outliers
    expect_identical(exact$trace$exceedances$band, rep("closed form", 5))
})
