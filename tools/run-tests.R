# Runs the package's tests from tests/testthat against the installed package
# (the library in R_LIBS); FS_TEST_FILTER selects test files by name. Exits
# non-zero on any failure or error. Used by tools/test.sh.
library(testthat)
library(forwardsearch)
filter <- Sys.getenv("FS_TEST_FILTER")
res <- as.data.frame(test_dir(".", package = "forwardsearch", load_package = "installed",
                              filter = if (nzchar(filter)) filter else NULL,
                              stop_on_failure = FALSE, reporter = "summary"))
failed <- sum(res$failed) + sum(res$error)
cat(sprintf("testthat: %d passed, %d failed, %d skipped\n",
            sum(res$passed), failed, sum(res$skipped)))
quit(status = if (failed > 0) 1 else 0)
