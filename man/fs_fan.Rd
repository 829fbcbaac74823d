\name{fs_fan}
\alias{fs_fan}
\alias{print.fs_fan}
\alias{summary.fs_fan}
\alias{print.summary.fs_fan}
\alias{as.data.frame.fs_fan}
\alias{plot.fs_fan}
\alias{transform.fs_fan}
\title{The fan plot of power transformations}
\description{
For each variable \eqn{j} and each value \eqn{l} of \code{around}, a forward
search of the data transformed with \eqn{\lambda_j = l}{lambda_j = l} (the
other columns with \code{lambda0}), monitoring the signed square root of the
likelihood-ratio test of \eqn{\lambda_j = l}{lambda_j = l}, the other powers
at their estimates on the subset. The value to choose is one whose curve
stays inside the band (\eqn{\pm 2.58}{+-2.58} at 99\%) to the end; outliers,
or units that ask for another power, show as a late jump out of it.
}
\usage{
fs_fan(x, lambda0 = 1, around = c(-1, -0.5, 0, 0.5, 1), vars = NULL,
       family = c("boxcox", "yeojohnson"), start = "boxplot", m0 = NULL,
       cores = 1L, cluster = NULL, na.action = na.fail)
\method{print}{fs_fan}(x, ...)
\method{summary}{fs_fan}(object, level = 0.99, ...)
\method{as.data.frame}{fs_fan}(x, row.names = NULL, optional = FALSE, ...)
\method{plot}{fs_fan}(x, vars = NULL, level = 0.99, ylim = NULL, ...)
\method{transform}{fs_fan}(`_data`, lambda = NULL, ...)
}
\arguments{
\item{x}{a numeric matrix or data frame, units in rows (for \code{fs_fan});
  a result of \code{fs_fan} (for the methods).}
\item{lambda0}{the powers of the columns not under test: one number or one
  per column.}
\item{around}{the values of \eqn{\lambda_j}{lambda_j} tested, distinct.}
\item{vars}{the variables tested, by name or number; all by default. In
  \code{plot}, those drawn, among them.}
\item{family, start, m0, na.action}{as in \code{\link{fs_transform}}.}
\item{cores}{the number of processes that run the searches (forked; 1 on
  Windows).}
\item{cluster}{a cluster of the \pkg{parallel} package, or \code{"future"}
  for the workers of the future plan, that runs the searches instead, as
  in \code{\link{fs_random_starts}}.}
\item{object, _data}{a result of \code{fs_fan}.}
\item{level}{the level of the band: \eqn{\pm}{+-}\code{qnorm(1 - (1 - level) / 2)}.}
\item{ylim}{the y axis; by default that of the curves from \eqn{m = n/4}
  on, where the first steps on subsets of few units would squash the rest
  (the plot says so where it cuts them).}
\item{lambda}{as in \code{\link{transform.fs_transform}}.}
\item{row.names, optional}{for \code{as.data.frame}: passed on or ignored.}
\item{...}{passed to the plotting functions; ignored by the other methods.}
}
\details{
Each curve is its own search: the data transformed with
\eqn{\lambda_j = l}{lambda_j = l} order the units. At every step two
maximisations of the likelihood of \code{\link{fs_transform}} run on the
subset, each from its own maximum at the step before: over all the powers,
giving \eqn{\hat\lambda}{lambda-hat}, and over the others with
\eqn{\lambda_j = l}{lambda_j = l} held. The statistic is
\eqn{\mathrm{sign}(\hat\lambda_j - l)\sqrt{2\{l(\hat\lambda) -
l(\tilde\lambda)\}}}{sign(lambda-hat_j - l) sqrt(2 (l(lambda-hat) -
l(lambda-tilde)))}, approximately standard normal under the hypothesis:
positive where the subset asks for a larger power than \eqn{l}. The
\eqn{p \times}{p x} \code{length(around)} searches are independent and run
in parallel like random starts; the result does not depend on the number of
processes.
}
\value{
\code{fs_fan} gives an object of class \code{"fs_fan"}: \code{curves}, a data
frame with one row per curve and step (\code{variable}, \code{lambda},
\code{m}, \code{statistic}, and \code{estimate}, the subset's estimate of
\eqn{\lambda_j}{lambda_j}), which \code{as.data.frame} returns;
\code{around}, \code{vars}, \code{lambda0}, \code{family}, \code{data},
\code{n}, \code{p}, \code{call}. \code{summary} gives for every curve its
value at \eqn{m = n} (\code{final}), whether it ends inside the band
(\code{inside}) and the last \eqn{m} at which it was inside
(\code{last_inside}), and the values ending inside by variable.
}
\references{
Atkinson, A. C., Riani, M. and Cerioli, A. (2004) \emph{Exploring
Multivariate Data with the Forward Search}, chapter 4. Springer.

Riani, M. and Atkinson, A. C. (2001) A unified approach to outliers,
influence, and transformations in discriminant analysis. \emph{Journal of
Computational and Graphical Statistics}, \bold{10}, 513--544.
}
\seealso{\code{\link{fs_transform}}.}
\examples{
set.seed(2)
z <- matrix(rnorm(200), 100)
y <- cbind(a = exp(z[, 1] / 2), b = 4 + z[, 2])
fan <- fs_fan(y, around = c(0, 0.5, 1))
fan
plot(fan)
}
