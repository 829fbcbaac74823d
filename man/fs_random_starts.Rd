\name{fs_random_starts}
\alias{fs_random_starts}
\alias{print.fs_random_starts}
\alias{plot.fs_random_starts}
\title{Forward searches from many random starts}
\description{
Runs the forward search from \code{k} distinct random starting subsets and
keeps, from each, the \eqn{(m + 1)}-th smallest distance at every step: the
random-start forward plot, in which searches that pass through clusters show
as separate bundles of trajectories.
}
\usage{
fs_random_starts(x, k = 100, m0 = ncol(x) + 1L, scaled = FALSE, seed = NULL,
                 cores = 1L, cluster = NULL, chunk = NULL)
\method{plot}{fs_random_starts}(x, envelope = NULL, levels = c(0.01, 0.5, 0.99, 0.999),
     main = "Forward plots from random starts", ...)
}
\arguments{
\item{x}{a numeric matrix or data frame; for \code{plot}, a result of
  \code{fs_random_starts}.}
\item{k}{the number of starts.}
\item{m0}{the size of every start, between \eqn{p + 1} and \eqn{n - 1}.}
\item{scaled}{whether distances are scaled, as in \code{\link{fs_search}}.}
\item{seed}{an integer seed for the starts; the caller's random number stream
  is left as it was. The starts are drawn in the calling process, so results
  do not depend on \code{cores}, \code{cluster} or \code{chunk}.}
\item{cores}{the number of forked processes (\code{parallel::mclapply}).}
\item{cluster}{a cluster from \code{parallel::makeCluster}, which may span
  several machines with the package installed; used instead of \code{cores}.}
\item{chunk}{the number of starts handed to native code at a time.}
\item{envelope, levels}{as in \code{\link{plot.fs_search}}.}
\item{main, ...}{passed to \code{matplot}.}
}
\details{
Each chunk of starts is one native call that reuses a single workspace of
\eqn{O(np)}{O(n p)} for all its searches; the result takes
\eqn{8 (n - m_0) k}{8 (n - m0) k} bytes, into which each chunk's series are
copied as soon as they return. In interactive sessions long
sequential runs show a progress bar.
}
\value{
An object of class \code{"fs_random_starts"}: \code{nextDistance}, an
\eqn{(n - m_0) \times k}{(n - m0) x k} matrix with one column per start and
rows named by \eqn{m}; \code{starts}, the \eqn{k \times m_0}{k x m0} matrix
of starts (1-based); \code{m}, \code{n}, \code{p}, \code{m0}.
}
\examples{
x <- rbind(matrix(rnorm(120), 60, 2), matrix(rnorm(80, 4), 40, 2))
rs <- fs_random_starts(x, k = 50, seed = 1)
rs
plot(rs)
}
\keyword{multivariate}
\keyword{cluster}
