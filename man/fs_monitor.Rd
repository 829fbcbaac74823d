\name{fs_monitor}
\alias{fs_monitor}
\title{The statistics a forward search can monitor}
\description{
The names of the statistics that \code{\link{fs_search}} can keep at every
step of the search, for its \code{monitor} argument. \code{monitor =
fs_monitor()} keeps all of them.
}
\usage{
fs_monitor()
}
\details{
A search of \eqn{n} units on \eqn{p} variables from \eqn{m_0}{m0} units has
\eqn{T = n - m_0 + 1}{T = n - m0 + 1} steps, at subset sizes
\eqn{m = m_0, \dots, n}{m = m0, ..., n}. At each step the mean and covariance
of the subset (divisor \eqn{m - 1}) are fitted and the Mahalanobis distance
of every unit is computed under them. The statistics, their shape in the
result and the bytes they take:
\describe{
\item{\code{"distances"}}{the distance of every unit at every step:
  \eqn{n \times T}{n x T}, rows named by unit, columns by \eqn{m};
  \eqn{8 n T} bytes. Needed by the forward plot of the distances
  (\code{plot(fit, which = "distances")}), which searches again for it while
  \eqn{n T \le 4 \times 10^6}{n T <= 4e6}.}
\item{\code{"means"}}{the subset mean, \eqn{T \times p}{T x p}. Plotted by
  \code{which = "means"}.}
\item{\code{"covariances"}}{the subset covariance,
  \eqn{p \times p \times T}{p x p x T} in the result (\eqn{8 T p (p + 1) / 2}{8 T p (p + 1) / 2}
  bytes in native form). Plotted by \code{which = "covariances"}.}
\item{\code{"determinants"}}{the determinant of the subset covariance, one
  per step. Plotted by \code{which = "determinants"}.}
\item{\code{"membership"}}{whether each unit is in the subset at each step:
  logical \eqn{n \times T}{n x T}, \eqn{4 n T} bytes (twice that while being
  shaped for R). Gives \code{joined}, the step at which each unit last
  entered the subset, listed by \code{summary}.}
\item{\code{"maxInside"}}{the largest distance of a unit inside the subset,
  one per step.}
\item{\code{"mthDistance"}}{the \eqn{m}-th smallest distance, one per step.}
\item{\code{"minOutside"}}{the smallest distance of a unit outside the
  subset, for \eqn{m < n} (\eqn{T - 1} values). The statistic of the outlier
  rule: needed by \code{\link{fs_outliers}} and by the plot
  \code{which = "minOutside"}, and monitoring it brings in \code{"means"},
  \code{"covariances"} and \code{"nextDistance"}, from which the rule
  recomputes the subset at the signal.}
\item{\code{"nextDistance"}}{the \eqn{(m + 1)}-th smallest distance, for
  \eqn{m < n}: the distance of the unit that joins next. The statistic of the
  random-start forward plot (\code{\link{fs_random_starts}}).}
}
Every series of one value per step takes \eqn{8 T} bytes. By default
\code{fs_search} keeps them all while \eqn{n T \le 10^6}{n T <= 1e6} and leaves
out \code{"distances"} and \code{"membership"} beyond, with a message. Steps
whose fit is singular have \code{NA} distances, boundary series included; the
means, covariances and determinants that tell such steps apart are computed
whether or not they are kept.
}
\value{
A character vector: \code{"distances"}, \code{"means"}, \code{"covariances"},
\code{"determinants"}, \code{"membership"}, \code{"maxInside"},
\code{"mthDistance"}, \code{"minOutside"}, \code{"nextDistance"}.
}
\seealso{\code{\link{fs_search}}, \code{\link{plot.fs_search}}}
\examples{
fs_monitor()
# Only what the outlier rule reads: a search of little memory.
fit <- fs_search(stackloss, monitor = "minOutside")
fit$outliers
}
\keyword{multivariate}
