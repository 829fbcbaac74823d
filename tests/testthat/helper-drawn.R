# What a base-graphics plot drew, read back from the device's display list:
# every line (x, y, colour, line type), in the order drawn, and every
# string written (titles, text, margin notes, legend entries); with the
# user coordinates of the last plot region.
drawn <- function(expr) {
    grDevices::pdf(NULL, width = 7, height = 5)
    on.exit(grDevices::dev.off())
    grDevices::dev.control("enable")
    force(expr)
    usr <- graphics::par("usr")
    items <- grDevices::recordPlot()[[1L]]
    name <- vapply(items, function(e) {
        n <- e[[2L]][[1L]]$name
        if (is.null(n)) "" else n
    }, "")
    args <- lapply(items, function(e) as.list(e[[2L]])[-1L])
    lines <- lapply(args[name == "C_plotXY"], function(a)
        list(x = a[[1L]]$x, y = a[[1L]]$y, col = a[[5L]], lty = a[[4L]]))
    texts <- unlist(lapply(args[name %in% c("C_text", "C_mtext", "C_title")], function(a)
        unlist(Filter(is.character, a[1:4]))))
    list(lines = lines, texts = texts[nzchar(texts)], usr = usr)
}

# The drawn lines in the colour 'col'.
lines_in <- function(d, col) Filter(function(l) identical(toupper(l$col), toupper(col)), d$lines)

# Twenty units on five variables, the first one to four shifted together:
# small samples whose simulated signal bands carry a factor k, some with a
# value between a band and k times it.
contaminated_20x5 <- function(seed) {
    set.seed(seed)
    x <- matrix(stats::rnorm(100), 20, 5)
    k <- sample(1:4, 1)
    x[1:k, ] <- x[1:k, ] + stats::runif(1, 1, 5)
    x
}
