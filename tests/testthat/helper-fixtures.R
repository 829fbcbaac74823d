# Data sets shared by the test files.

# The Hawkins-Bradu-Kass data (75 units, 3 variables, outliers 1 to 14), from
# robustbase where it is installed, else NULL: the tests that need it skip.
hbk <- if (requireNamespace("robustbase", quietly = TRUE)) robustbase::hbk[, 1:3]
skip_without_hbk <- function() testthat::skip_if(is.null(hbk), "robustbase is not installed")

# Evaluates expr with the rule's doubts about exact fits and discrete data
# muffled: for tests of other behaviour on data that rightly raise them.
without_doubts <- function(expr) {
    withCallingHandlers(expr, warning = function(w) {
        if (grepl("hyperplane|few distinct values", conditionMessage(w)))
            invokeRestart("muffleWarning")
    })
}
