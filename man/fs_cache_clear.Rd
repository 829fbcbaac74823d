\name{fs_cache_clear}
\alias{fs_cache_clear}
\title{Remove the simulated searches kept for the outlier rule}
\description{
Removes the files of simulated searches that \code{\link{fs_outliers}} (and
\code{\link{fs_search}}, which applies it) keeps in the user's cache
directory, \code{tools::R_user_dir("forwardsearch", "cache")}, and empties
the session's cache of them, and likewise the normal samples against which
\code{\link{fs_clusters}} tests a split of touching groups. The next
analysis of each \eqn{n}, \eqn{p} and start simulates its searches again;
the bands and the tests are the same.
}
\usage{
fs_cache_clear()
}
\details{
The cache holds one file per key (\eqn{n}, \eqn{p}, start rule and size,
number of searches) and package version, at most 256 MB in all by default
(the option \code{forwardsearch.cache_bytes}); older files are removed, least
recently used first, when a new one would exceed that.
\code{options(forwardsearch.cache = FALSE)} stops the rule and the split
test from reading or writing the files; \code{fs_cache_clear} removes them either way. The
directory is removed too when nothing else is left in it.
}
\value{
The number of files removed, invisibly.
}
\seealso{\code{\link{fs_outliers}}, whose Details describe the cache.}
\examples{
# In a temporary cache directory, to leave the user's alone:
old <- Sys.getenv("R_USER_CACHE_DIR", unset = NA)
Sys.setenv(R_USER_CACHE_DIR = tempfile())
set.seed(1)
fit <- fs_search(matrix(rnorm(40), 20, 2), start = "random", seed = 1)
removed <- fs_cache_clear()
removed  # the files removed: the searches simulated for fit's outlier rule
if (is.na(old)) Sys.unsetenv("R_USER_CACHE_DIR") else Sys.setenv(R_USER_CACHE_DIR = old)
}
\keyword{utilities}
