# The brush page of a clustering: the random-start page with each start's
# trajectory and each unit coloured by its group.

fs_brush.fs_clusters <- function(x, file = tempfile(fileext = ".html"), browse = interactive(),
                                 subsets = 100, cells = 3e5, title = NULL, ...) {
    file <- check_brush_file(file)
    browse <- check_flag(browse, "browse")
    subsets <- check_count(subsets, "subsets", min = 0L)
    cells <- check_count(cells, "cells", min = 1L)
    title <- check_brush_title(title, x$call)
    page <- brush_random_data(x$random, x$data, subsets, cells, title)
    g <- nrow(x$groups)
    page$groups <- list(unit = unname(x$labels[x$rows]), start = x$start_group,
                        names = as.list(x$groups$group),
                        colours = as.list(group_colour(seq_len(g))),
                        unassigned = jsonlite::unbox(unassigned_colour))
    write_brush_page(page, file, browse)
}
