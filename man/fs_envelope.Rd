\name{fs_envelope}
\alias{fs_envelope}
\alias{print.fs_envelope}
\title{Envelopes of the minimum distance outside the subset}
\description{
Quantiles, for every subset size \eqn{m = m_0, \dots, n - 1}{m = m0, ..., n - 1},
of the minimum Mahalanobis distance among the units outside the subset in a
forward search through \eqn{n} multivariate normal units: the reference
against which \code{minOutside} of \code{\link{fs_search}} is read.
}
\usage{
fs_envelope(n, p, m0, levels = c(0.01, 0.5, 0.99, 0.999, 0.9999, 0.99999),
            method = c("exact", "bisection", "simulation"), nsim = 1000,
            tolerance = 1e-8, start = "random", seed = NULL, cores = 1L)
}
\arguments{
\item{n, p}{the numbers of units and of variables.}
\item{m0}{the first subset size, between \eqn{p + 1} and \eqn{n - 1}.}
\item{levels}{probabilities strictly between 0 and 1.}
\item{method}{\code{"exact"} (closed form, the default), \code{"bisection"}
  (the native bracketing and bisection on the order-statistic distribution)
  or \code{"simulation"} (empirical quantiles over simulated searches).}
\item{nsim}{the number of simulated data sets.}
\item{tolerance}{for \code{"bisection"}: the bisection stops when the
  probabilities at the two ends of the bracket differ by at most this.}
\item{start}{for \code{"simulation"}: the start rule of the simulated searches,
  as in \code{\link{fs_search}}.}
\item{seed}{for \code{"simulation"}: an integer seed.}
\item{cores}{for \code{"simulation"}: the number of forked processes.}
}
\details{
At subset size \eqn{m} the squared distance of a unit outside the subset
behaves as \eqn{(m^2 - 1) p / (m (m - p))} times an \eqn{F(p, m - p)}
variable, and the minimum outside is the \eqn{(m + 1)}-th smallest of
\eqn{n} such values, whose \eqn{F}-scale \eqn{L}-quantile is
\code{qf(qbeta(L, m + 1, n - m), p, m - p)}. Because the subset holds the
\eqn{m} units closest to its fit, its covariance is too small; the squared
envelope is divided by \eqn{c(m, n) = (n/m) P(\chi^2_{p+2} \le \chi^2_{p, m/n})}{c(m, n) = (n/m) P(chi2_{p+2} <= chi2_{p, m/n})}
(Riani, Atkinson and Cerioli 2009). \code{"exact"} evaluates this with R's
distribution functions in \eqn{O(n)}; \code{"bisection"} finds the same
\eqn{F}-scale quantiles by bisection in native code, \eqn{O(n^2)}, for
\eqn{m < n - 1}, the last row being the closed-form maximum. Over the second
half of the search the theoretical envelopes lie within a few percent of
simulated ones.

The native bisection ends on every input. Where its bracket cannot be
started from the normal approximation (a non-positive start) it brackets
from 0; where the tolerance cannot be met it stops when no double lies
between the ends of the bracket; rows where the order-statistic distribution
is undefined receive \code{NaN}.
}
\value{
A matrix of class \code{"fs_envelope"}, one row per \eqn{m} (named by it) and
one column per level, with attributes \code{n}, \code{p}, \code{m0},
\code{levels} and \code{method}.
}
\references{
Riani, M., Atkinson, A. C. and Cerioli, A. (2009) Finding an unknown number
of multivariate outliers. \emph{Journal of the Royal Statistical Society B},
\bold{71}, 447--466.
}
\examples{
env <- fs_envelope(100, 3, 10)
env
all.equal(env, fs_envelope(100, 3, 10, method = "bisection"), tolerance = 1e-4,
          check.attributes = FALSE)
}
\keyword{multivariate}
\keyword{distribution}
