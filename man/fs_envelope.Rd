\name{fs_envelope}
\alias{fs_envelope}
\alias{print.fs_envelope}
\alias{plot.fs_envelope}
\title{Envelopes of the minimum distance outside the subset}
\description{
Quantiles, for every subset size \eqn{m = m_0, \dots, n - 1}{m = m0, ..., n - 1},
of the minimum Mahalanobis distance among the units outside the subset in a
forward search through \eqn{n} multivariate normal units: the reference
against which \code{minOutside} of \code{\link{fs_search}} is read.
}
\usage{
fs_envelope(n, p, m0 = p + 1, levels = c(0.01, 0.5, 0.99, 0.999, 0.9999, 0.99999),
            method = c("exact", "bisection", "simulation"), nsim = 1000,
            tolerance = 1e-8, start = "random", seed = NULL, cores = 1L,
            cluster = NULL, engine = c("auto", "exact", "update"))
\method{plot}{fs_envelope}(x, main = "Envelopes of the minimum distance outside the subset",
     xlab = "Subset size m", ylab = "Minimum Mahalanobis distance outside",
     ylim = NULL, ...)
}
\arguments{
\item{n, p}{the numbers of units and of variables.}
\item{m0}{the first subset size, between \eqn{p + 1} and \eqn{n - 1}; by
  default \eqn{p + 1}, the smallest. To draw with a search, use the search's
  \code{m0}.}
\item{levels}{probabilities strictly between 0 and 1.}
\item{method}{a single string: \code{"exact"} (closed form, the default),
  \code{"bisection"} (the native bracketing and bisection on the
  order-statistic distribution) or \code{"simulation"} (empirical quantiles
  over simulated searches).}
\item{nsim}{the number of simulated data sets.}
\item{tolerance}{for \code{"bisection"}: the bisection stops when the
  probabilities at the two ends of the bracket differ by at most this. It
  must be positive and below 1\% of the smallest tail probability,
  \code{min(levels, 1 - levels) / 100} (\eqn{10^{-7}}{1e-7} for the default
  levels), so that every envelope lies at its level to within 1\% of its
  tail; larger tolerances are refused.}
\item{start}{for \code{"simulation"}: the start rule of the simulated searches,
  as in \code{\link{fs_search}}.}
\item{seed}{for \code{"simulation"}: an integer seed.}
\item{cores}{for \code{"simulation"}: the number of forked processes.}
\item{x}{for the methods, an \code{fs_envelope}.}
\item{main, xlab, ylab, ylim, ...}{for \code{plot}, passed to \code{matplot}.}
\item{cluster}{for \code{"simulation"}: a cluster of \code{parallel::makeCluster()}
  (which may span machines), or \code{"future"} for the plan of
  \code{future::plan()} (needs \pkg{future}). Each simulated search is
  drawn under its own seed, drawn first from \code{seed}, so the envelope is
  the same for any \code{cores} or back end.}
\item{engine}{for \code{"simulation"}: the engine of the simulated searches,
  as in \code{\link{fs_search}}. With \code{"exact"} the envelope is fixed to
  the bit; with \code{"update"} each simulated search holds the subsets of
  the exact engine at every step and its distances agree with the exact
  engine's to \eqn{10^{-10}}{1e-10} relative, and so do the envelope's
  quantiles (the same samples are drawn under either engine).
  \code{"auto"} (the default) takes the exact engine up to
  \eqn{n = 2000}{n = 2000} and the updating engine above. The other methods
  search nothing and ignore it.}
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
simulated ones. The sizes enter in double precision, so the envelopes are
defined for every \eqn{n}{n}, beyond \eqn{m (m - p) > 2^{31} - 1}{m (m - p) > 2^31 - 1}
too.

The native bisection ends on every input. Where its bracket cannot be
started from the normal approximation (a non-positive start) it brackets
from 0; where the tolerance cannot be met it stops when no double lies
between the ends of the bracket; rows where the order-statistic distribution
is undefined receive \code{NaN}. Its time grows as \eqn{n^2}{n^2}; it can be
interrupted (Ctrl-C) after every subset size. It is refused when \eqn{(n - m_0)}{(n - m0)} times the number of
levels exceeds \eqn{2^{31} - 1}{2^31 - 1}, the length of a native vector, and
\code{"simulation"} when \eqn{n p}{n p} does.
}
\value{
A matrix of class \code{"fs_envelope"}, one row per \eqn{m} (named by it) and
one column per level, with attributes \code{n}, \code{p}, \code{m0},
\code{levels} and \code{method}, and for \code{"simulation"} \code{engine}
(\code{"exact"} or \code{"update"}, the engine that ran the searches),
which \code{print} states with what holds for it.
\code{plot} draws one line per level against \eqn{m}, each level in the
colour it has in every plot of the package, with a legend of the levels.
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
plot(env)
# simulated searches, here on the updating engine (print says what holds)
fs_envelope(100, 3, 10, method = "simulation", nsim = 100, seed = 1, engine = "update")
}
\keyword{multivariate}
\keyword{distribution}
