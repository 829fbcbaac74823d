\name{fs_outliers}
\alias{fs_outliers}
\alias{print.fs_outliers}
\title{Outliers found by the forward search}
\description{
Declares the outlying units of a forward search from its minimum distance
outside the subset, by the two-stage rule of Riani, Atkinson and Cerioli (2009).
}
\usage{
fs_outliers(fit, alpha = 0.01)
}
\arguments{
\item{fit}{a result of \code{\link{fs_search}} that monitors \code{"minOutside"}.}
\item{alpha}{the level of the confirmation band and of the last-step bound.}
}
\details{
\emph{Signal.} The minimum distance outside the subset, \eqn{d(m)}, is read
against the envelopes for \eqn{n} (\code{\link{fs_envelope}}) from the
half-sample size \eqn{h = \lceil (n + p + 1)/2 \rceil}{h = ceiling((n + p + 1)/2)}
on; a homogeneous part holds at least half of the units, and earlier the
envelope approximations fail. The final part of the search starts at
\eqn{m^* = n - 13 (n/200)^{1/2}}{m* = n - 13 sqrt(n / 200)}. A signal is a
value above the 99.999\% envelope anywhere; in the central part three
consecutive values above 99.99\%; in the final part two consecutive values
above 99.9\% or one above 99.99\%; \eqn{d(n - 2)} above 99.9\%; or
\eqn{d(n - 1)} above the \eqn{1 - \alpha}{1 - alpha} envelope, there a
Bonferroni bound.

\emph{Confirmation.} After a signal at \eqn{m^\dagger}{m'}, envelopes are
computed afresh for sample sizes \eqn{n^* = m^\dagger - 1, m^\dagger, \dots}{n* = m' - 1, m', ...}
and the search is read against each; the first \eqn{n^*}{n*} for which one of
the last three values \eqn{d(n^* - 3), d(n^* - 2), d(n^* - 1)}{d(n* - 3), d(n* - 2), d(n* - 1)}
leaves the \eqn{1 - \alpha}{1 - alpha} envelope gives \eqn{n^* - 1}{n* - 1}
homogeneous units, those of the subset of that size; the others are
outlying. A signal that no \eqn{n^* \le n}{n* <= n} confirms declares none.

The outlying units are those outside the subset of the homogeneous size,
read from the search's membership; a search that did not monitor
\code{"membership"} is run again from the same start with it, which takes
\eqn{4 n T} bytes for \eqn{T = n - m_0 + 1}{T = n - m0 + 1} steps.
\code{\link{fs_search}} applies the rule itself when it monitors the
membership, or when \eqn{n \le 5000}{n <= 5000}.

In outlier-free normal samples (200 samples of 100 units on 5 variables,
seed 2026) outliers were declared in 2 of them, 1\%.
}
\value{
An object of class \code{"fs_outliers"}: \code{units} (1-based), their
\code{names}, \code{signal} (the subset size of the signal, \code{NA} if none),
\code{homogeneous} (the size of the homogeneous part) and \code{alpha}.
}
\references{
Riani, M., Atkinson, A. C. and Cerioli, A. (2009) Finding an unknown number
of multivariate outliers. \emph{Journal of the Royal Statistical Society B},
\bold{71}, 447--466.
}
\examples{
x <- rbind(matrix(rnorm(200), 100, 2), matrix(rnorm(10, 5), 5, 2))
fs_outliers(fs_search(x))
}
\keyword{multivariate}
\keyword{robust}
