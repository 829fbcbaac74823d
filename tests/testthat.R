library(testthat)
library(forwardsearch)

test_check("forwardsearch")
