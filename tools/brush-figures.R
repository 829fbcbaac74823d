# Screenshots of fs_brush() pages for the README, by headless chromium:
# Rscript tools/brush-figures.R [directory] (default docs/figures).
library(forwardsearch)
out <- commandArgs(trailingOnly = TRUE)[1]
if (is.na(out)) out <- "docs/figures"
x <- robustbase::hbk[, 1:3]
shoot <- function(page, fragment, png) {
    profile <- tempfile("chromium-")
    on.exit(unlink(profile, recursive = TRUE))
    system2("chromium", c("--headless=new", "--disable-gpu", "--no-sandbox", "--hide-scrollbars",
                          "--window-size=1400,1000", paste0("--user-data-dir=", profile),
                          "--virtual-time-budget=5000", paste0("--screenshot=", png),
                          shQuote(paste0("file://", normalizePath(page), fragment))),
            stdout = FALSE, stderr = FALSE)
    cat("wrote", png, "\n")
}
shoot(fs_brush(fs_search(x), browse = FALSE), "#sel=11,12,13,14&m=70",
      file.path(out, "brush-hbk.png"))
shoot(fs_brush(fs_random_starts(x, k = 50, seed = 1), browse = FALSE), "#start=7&sel=1,2,3&m=50",
      file.path(out, "brush-random-starts.png"))
