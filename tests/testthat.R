# processx, loaded with testthat, passes SIGCHLD on to parallel only when
# told so before it loads: else forked workers stay zombies (tools/test.sh).
Sys.setenv(PROCESSX_NOTIFY_OLD_SIGCHLD = "true")
library(testthat)
library(forwardsearch)

test_check("forwardsearch")
