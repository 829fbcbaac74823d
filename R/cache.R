# The outlier rule's simulated series kept on disk between sessions, one
# file per key of the session cache (n, p, m0, start, scaled, nsim) and
# package version, under tools::R_user_dir("forwardsearch", "cache").
#
# A file is plain binary, little-endian, written with writeBin() and read
# back with readBin() only, so that no file found there is ever evaluated:
#   "FSSERIES"                   8 bytes
#   format version               int32
#   key                          int32 byte count, then its bytes
#   package version              int32 byte count, then its bytes
#   rows, columns                2 x int32
#   the series, column by column double x rows x columns
#   checksum of the series       2 x int32 (series_checksum())
# A file is read as series only when its size, its header and its checksum
# are exactly those expected for the key, version and dimensions, and every
# value is NA or finite and non-negative; any other file under the key's
# name is removed and the series simulated afresh.

cache_magic <- charToRaw("FSSERIES")
cache_format <- 1L

# The most the files may take together, unless the option
# forwardsearch.cache_bytes sets another bound: 256 MB.
cache_bytes_default <- 256 * 1024^2

cache_file_pattern <- "^series_[A-Za-z0-9._]+\\.fsc$"
partial_file_pattern <- "^partial-.*\\.tmp$"

# Whether the simulated series are kept on disk (the option
# forwardsearch.cache); the bound is checked too, before anything is
# simulated.
cache_enabled <- function() {
    on <- getOption("forwardsearch.cache", TRUE)
    if (!is.logical(on) || length(on) != 1L || is.na(on))
        stop("option 'forwardsearch.cache' must be TRUE or FALSE, not ", deparse(on),
             call. = FALSE)
    if (on)
        cache_bound()
    on
}

cache_bound <- function() {
    bound <- getOption("forwardsearch.cache_bytes", cache_bytes_default)
    if (!is.numeric(bound) || length(bound) != 1L || !(bound >= 0))
        stop("option 'forwardsearch.cache_bytes' must be a number of bytes, not ",
             deparse(bound), call. = FALSE)
    bound
}

# The directory of the files: the user's cache directory for the package,
# or, while R CMD check runs the package's code, one in the session's
# temporary directory, so that checks leave the user's directory alone.
cache_dir <- function() {
    if (nzchar(Sys.getenv("_R_CHECK_PACKAGE_NAME_")))
        return(file.path(tempdir(), "forwardsearch-cache"))
    tools::R_user_dir("forwardsearch", "cache")
}

cache_version <- function() as.character(utils::packageVersion("forwardsearch"))

# The file of a key: its name is the key and version with every character
# other than letters, digits and dots replaced, so a path holds nothing else.
cache_path <- function(key, version = cache_version()) {
    name <- gsub("[^A-Za-z0-9.]+", "_", paste(key, "v", version))
    file.path(cache_dir(), paste0("series_", substr(name, 1L, 200L), ".fsc"))
}

int_bytes <- function(x) writeBin(as.integer(x), raw(), size = 4L, endian = "little")

string_bytes <- function(s) {
    b <- charToRaw(enc2utf8(s))
    c(int_bytes(length(b)), b)
}

# Everything before the series in the file of a key, version and dimensions.
series_header <- function(key, version, dims) {
    c(cache_magic, int_bytes(cache_format), string_bytes(key), string_bytes(version),
      int_bytes(dims))
}

# An Adler-32 type checksum of raw bytes (a multiple of 4 of them) taken as
# 32-bit words: the sum of the words and the sum of the running sums, both
# modulo 65521, computed exactly in doubles. Any change of a single word,
# and any swap of two different words, changes it.
series_checksum <- function(bytes) {
    w <- readBin(bytes, "integer", n = length(bytes) %/% 4L, size = 4L, endian = "little")
    u <- as.double(w)
    u[is.na(w)] <- -2^31 # the word 0x80000000 reads as NA
    u <- u %% 65521
    k <- length(u)
    weights <- rev(seq_len(k)) %% 65521
    as.integer(c((1 + sum(u)) %% 65521, (k + sum((u * weights) %% 65521)) %% 65521))
}

# Values the simulated series can take: NA (before a search's first size,
# or at a singular fit) or a finite non-negative distance.
valid_series <- function(v) {
    known <- !is.na(v)
    !any(is.nan(v)) && all(is.finite(v[known])) && all(v[known] >= 0)
}

# The series of 'key' (a dims[1] x dims[2] matrix) from its file, or NULL
# when there is none. A file that is not exactly the series of the key, the
# version and the dimensions is removed.
cache_read <- function(key, dims) {
    path <- cache_path(key)
    if (!file.exists(path))
        return(NULL)
    series <- tryCatch(read_series_file(path, key, dims), error = function(e) NULL)
    if (is.null(series)) {
        unlink(path)
        return(NULL)
    }
    # The modification time marks use, for the eviction of the least recently used.
    Sys.setFileTime(path, Sys.time())
    series
}

read_series_file <- function(path, key, dims) {
    head <- series_header(key, cache_version(), dims)
    values <- prod(as.double(dims))
    size <- length(head) + 8 * values + 8
    # The size first, so that no foreign file is read beyond it.
    if (!identical(file.size(path), size))
        return(NULL)
    con <- file(path, "rb", raw = TRUE)
    on.exit(close(con))
    bytes <- readBin(con, "raw", n = size)
    if (length(bytes) != size || !identical(bytes[seq_along(head)], head))
        return(NULL)
    body <- bytes[length(head) + seq_len(8 * values)]
    stored <- readBin(bytes[size - 7:0], "integer", n = 2L, size = 4L, endian = "little")
    if (!identical(stored, series_checksum(body)))
        return(NULL)
    v <- readBin(body, "double", n = values, size = 8L, endian = "little")
    if (length(v) != values || !valid_series(v))
        return(NULL)
    matrix(v, dims[1L], dims[2L])
}

# Writes the series of 'key' to its file: to a temporary file in the same
# directory, renamed over the key's file, so that no reader meets a part of
# one. Older files are removed first, least recently used first, as far as
# the bound needs. Where the directory cannot be written the series are kept
# for the session only. TRUE when the file was written.
cache_write <- function(key, series) {
    if (!valid_series(series))
        return(FALSE)
    bound <- cache_bound()
    dims <- dim(series)
    version <- cache_version()
    head <- series_header(key, version, dims)
    size <- length(head) + 8 * prod(as.double(dims)) + 8
    if (size > bound)
        return(FALSE)
    path <- cache_path(key, version)
    dir <- dirname(path)
    tmp <- tempfile("partial-", tmpdir = dir, fileext = ".tmp")
    on.exit(unlink(tmp))
    tryCatch({
        if (!dir.exists(dir)) {
            dir.create(dir, recursive = TRUE, mode = "0700")
            Sys.chmod(dir, "0700", use_umask = FALSE)
        }
        make_room(dir, size, bound, keep = path)
        body <- writeBin(as.double(series), raw(), size = 8L, endian = "little")
        writeBin(c(head, body, int_bytes(series_checksum(body))), tmp)
        file.rename(tmp, path)
    }, error = function(e) FALSE, warning = function(w) FALSE)
}

# Removes the least recently used files of 'dir' until 'size' more bytes fit
# within 'bound' ('keep', about to be replaced, does not count), and partial
# files that a write interrupted more than an hour ago left behind.
make_room <- function(dir, size, bound, keep) {
    partial <- list.files(dir, partial_file_pattern, full.names = TRUE)
    unlink(partial[difftime(Sys.time(), file.mtime(partial), units = "hours") > 1])
    files <- setdiff(list.files(dir, cache_file_pattern, full.names = TRUE), keep)
    if (!length(files))
        return(invisible())
    info <- file.info(files, extra_cols = FALSE)
    info <- info[order(info$mtime), , drop = FALSE]
    over <- sum(info$size) + size - bound
    if (over > 0)
        unlink(rownames(info)[seq_len(which(cumsum(info$size) >= over)[1L])])
    invisible()
}

fs_cache_clear <- function() {
    rm(list = ls(simulation_cache, all.names = TRUE), envir = simulation_cache)
    rm(list = ls(split_null_cache, all.names = TRUE), envir = split_null_cache)
    dir <- cache_dir()
    files <- c(list.files(dir, cache_file_pattern, full.names = TRUE),
               list.files(dir, partial_file_pattern, full.names = TRUE))
    removed <- sum(suppressWarnings(file.remove(files)))
    if (dir.exists(dir) && !length(list.files(dir, all.files = TRUE, no.. = TRUE)))
        unlink(dir, recursive = TRUE)
    invisible(removed)
}
