\name{fs_search}
\alias{fs_search}
\alias{fs_monitor}
\alias{print.fs_search}
\alias{summary.fs_search}
\alias{print.summary.fs_search}
\alias{as.data.frame.fs_search}
\title{Forward search in multivariate data}
\description{
Runs the forward search: from a starting subset of \code{m0} units, at every
subset size \eqn{m = m_0, \dots, n}{m = m0, ..., n} the mean and covariance of
the subset are fitted, the Mahalanobis distance of every unit is computed,
and the \eqn{m + 1} units with the smallest distances form the next subset.
The statistics monitored along the way are returned for forward plots and
for outlier detection.
}
\usage{
fs_search(x, start = "boxplot", m0 = NULL, scaled = FALSE, monitor = NULL,
          seed = NULL)
fs_monitor()
\method{print}{fs_search}(x, ...)
\method{summary}{fs_search}(object, ...)
\method{as.data.frame}{fs_search}(x, row.names = NULL, optional = FALSE, ...)
}
\arguments{
\item{x}{a numeric matrix or data frame, units in rows and variables in
  columns, without missing or infinite values; row and column names are kept.
  For \code{print} and \code{as.data.frame}, a result of \code{fs_search}.}
\item{start}{the starting subset: a vector of distinct 1-based unit numbers,
  or a method: \code{"boxplot"} (units inside the robust bivariate boxplots of
  every pair of variables, see \code{\link{fs_boxplot}}), \code{"mcd"} (the
  units closest to the minimum covariance determinant fit of
  \code{robustbase::covMcd}; needs \pkg{robustbase}), or \code{"random"}.}
\item{m0}{the size of the start, between \eqn{p + 1} and \eqn{n}. By default
  what the method gives: the boxplot core, a tenth of the units for
  \code{"mcd"} (at least \eqn{p + 1}), \eqn{p + 1} for \code{"random"}, the
  length of \code{start} when units are given.}
\item{scaled}{if \code{TRUE}, distances are computed under the covariance
  scaled to determinant 1, \eqn{S / |S|^{1/p}}{S / det(S)^(1/p)}.}
\item{monitor}{the statistics to keep, a subset of \code{fs_monitor()}. By
  default all of them while \eqn{n (n - m_0 + 1) \le 4 \times 10^6}{n (n - m0 + 1) <= 4e6}
  (up to about \eqn{n = 2000}); beyond that the two \eqn{n \times T}{n x T}
  statistics, \code{"distances"} and \code{"membership"}, are left out, with a message.}
\item{seed}{an integer seed for \code{start = "random"}; the caller's random
  number stream is left as it was.}
\item{object}{a result of \code{fs_search}.}
\item{row.names, optional, ...}{passed on or ignored.}
}
\details{
The distance of unit \eqn{i} at subset size \eqn{m} is
\eqn{\sqrt{(x_i - \bar x_m)^T S_m^{-1} (x_i - \bar x_m)}}{sqrt((x_i - xbar_m)' S_m^-1 (x_i - xbar_m))},
with \eqn{S_m} the covariance of the subset with divisor \eqn{m - 1}. The
computation is native code: one QR factorisation of the centred subset, one
triangular solve of all units and a sort per step. Subset means are formed
by pairwise summation in a fixed order, so results are reproducible to the
last bit.

Memory: with \eqn{T = n - m_0 + 1}{T = n - m0 + 1} steps, the distances take
\eqn{8 n T} bytes, the membership \eqn{4 n T} bytes in native form (and as
many again while being shaped for R), the covariances \eqn{8 p^2 T} bytes and
the other series \eqn{8 T} bytes each. A search of 20000 units on 5
variables with the default monitors needs a few megabytes of results and
about 2 MB of workspace. Large searches can be interrupted.
}
\value{
An object of class \code{"fs_search"}, a list with \code{m} (the subset
sizes), \code{m0}, \code{n}, \code{p}, \code{start} (1-based units),
\code{start_method}, \code{distances} (\eqn{n \times T}{n x T}, columns named
by \eqn{m}), \code{means} (\eqn{T \times p}{T x p}), \code{covariances}
(\eqn{p \times p \times T}{p x p x T}), \code{determinants},
\code{membership} (logical \eqn{n \times T}{n x T}), \code{joined} (the subset
size at which each unit last entered the subset), the boundary series
\code{maxInside} (largest distance inside the subset), \code{mthDistance}
(\eqn{m}-th smallest distance), \code{minOutside} (smallest distance
outside) and \code{nextDistance} (\eqn{(m+1)}-th smallest), the latter two for
\eqn{m < n}; \code{final_order} (units by distance in the fit on all units),
\code{outliers} (the result of \code{\link{fs_outliers}} with its defaults,
when \code{"minOutside"} is monitored and either \code{"membership"} is
or \eqn{n \le 5000}{n <= 5000}), \code{data} and \code{call}.
Statistics that were not monitored are \code{NULL}.

\code{as.data.frame} gives the four boundary series by \eqn{m}.
}
\references{
Atkinson, A. C., Riani, M. and Cerioli, A. (2004) \emph{Exploring
Multivariate Data with the Forward Search}. Springer.
}
\seealso{\code{\link{plot.fs_search}}, \code{\link{fs_outliers}},
  \code{\link{fs_envelope}}, \code{\link{fs_random_starts}}}
\examples{
fit <- fs_search(stackloss)
fit
summary(fit)
head(as.data.frame(fit))
fs_search(iris[1:50, 1:4], start = "random", seed = 1)
}
\keyword{multivariate}
\keyword{robust}
