# The main job: a forward search of the Hawkins-Bradu-Kass data (robustbase)
# from the robust boxplot start, its summary with the detected outliers, and
# the forward plots as PNG files in the directory given as first argument.
library(forwardsearch)
out <- commandArgs(trailingOnly = TRUE)[1]
if (is.na(out)) out <- "fs-demo"
dir.create(out, showWarnings = FALSE, recursive = TRUE)

if (requireNamespace("robustbase", quietly = TRUE)) {
    x <- robustbase::hbk[, 1:3]
    title <- "Hawkins-Bradu-Kass data, explanatory variables"
} else {
    x <- datasets::stackloss
    title <- "Stack loss data"
}
cat(title, "\n\n")
fit <- fs_search(x)
print(summary(fit))

png_plot <- function(name, expr, width = 900, height = 600) {
    file <- file.path(out, paste0(name, ".png"))
    grDevices::png(file, width = width, height = height, res = 110)
    on.exit(grDevices::dev.off())
    expr
    cat("wrote", file, "\n")
}
png_plot("minOutside", plot(fit, which = "minOutside"))
png_plot("distances", plot(fit, which = "distances"))
png_plot("means", plot(fit, which = "means"))
png_plot("determinants", plot(fit, which = "determinants"))
png_plot("boxplot", plot(fs_boxplot(x)), width = 900, height = 900)
png_plot("random-starts", plot(fs_random_starts(x, k = 100, seed = 1)))
