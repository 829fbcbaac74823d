# The default analysis of 1 000 000 x 5 standard normal data, fs_search(x)
# with progress on the console, in its own R process: time and peak
# resident memory. Not a test; some minutes.
#   Rscript bench/update-million.R library
args <- commandArgs(trailingOnly = TRUE)
lib <- if (length(args)) args[1L] else .libPaths()[1L]
bench_dir <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
system2(file.path(R.home("bin"), "Rscript"),
        c(file.path(bench_dir, "update-analysis.R"), lib, 1000000L, 5L, "progress"))
