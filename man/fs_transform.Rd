\name{fs_transform}
\alias{fs_transform}
\alias{print.fs_transform}
\alias{summary.fs_transform}
\alias{print.summary.fs_transform}
\alias{as.data.frame.fs_transform}
\alias{plot.fs_transform}
\alias{transform.fs_transform}
\title{Power transformations to multivariate normality monitored along a search}
\description{
A forward search ordered by the distances of the data transformed with
\code{lambda0}, with, at every subset size \eqn{m}, the maximum-likelihood
estimate of the vector of Box-Cox (or Yeo-Johnson) powers on the subset and
the likelihood-ratio test of \eqn{H_0: \lambda = \lambda_0}{H0: lambda =
lambda0} on it. Forward plots of the estimates and of the test show where
units that ask for another transformation, or outliers, enter.
}
\usage{
fs_transform(x, lambda0 = 1, family = c("boxcox", "yeojohnson"),
             start = "boxplot", m0 = NULL, na.action = na.fail)
\method{print}{fs_transform}(x, ...)
\method{summary}{fs_transform}(object, ...)
\method{as.data.frame}{fs_transform}(x, row.names = NULL, optional = FALSE, ...)
\method{plot}{fs_transform}(x, which = c("lambda", "test"), ylim = NULL, ask = NULL, ...)
\method{transform}{fs_transform}(`_data`, lambda = NULL, ...)
}
\arguments{
\item{x}{a numeric matrix or data frame, units in rows (for \code{fs_transform});
  a result of \code{fs_transform} (for the methods).}
\item{lambda0}{the powers that order the search and that the test takes as
  its hypothesis: one number for every column or one per column; 1 is no
  transformation, 0 the log.}
\item{family}{\code{"boxcox"} (positive data) or \code{"yeojohnson"} (any
  real values).}
\item{start, m0}{the start of the search and its size, as in
  \code{\link{fs_search}}; the start is chosen on the transformed data.}
\item{na.action}{\code{na.fail} (refuse rows with missing values) or
  \code{na.omit} (leave them out), as in \code{\link{fs_search}}.}
\item{object}{a result of \code{fs_transform}.}
\item{which}{the plots: \code{"lambda"}, the estimates, and \code{"test"},
  the likelihood-ratio statistic.}
\item{ylim}{the y axis; by default that of the steps from \eqn{m = n/4} on
  (with \code{lambda0}, or the 99\% point of the test), where the first
  steps on subsets of few units would squash the rest; the plot says so
  where it cuts them.}
\item{ask}{whether to ask before each plot; by default when several are
  drawn on an interactive device.}
\item{_data}{a result of \code{fs_transform}.}
\item{lambda}{the powers of the transformation applied, one number or one
  per column; by default \code{lambda0}.}
\item{row.names, optional}{for \code{as.data.frame}: passed on or ignored.}
\item{...}{passed to the plotting functions (\code{main} and other
  graphical parameters); ignored by the other methods.}
}
\details{
Column \eqn{j} is transformed by the normalised Box-Cox transformation
\deqn{z_j = \frac{y_j^{\lambda_j} - 1}{\lambda_j \dot{y}_j^{\lambda_j - 1}}}{z_j = (y_j^lambda_j - 1) / (lambda_j g_j^(lambda_j - 1))}
(\eqn{\dot{y}_j \log y_j}{g_j log y_j} at \eqn{\lambda_j = 0}), with
\eqn{\dot{y}_j}{g_j} the geometric mean of the column over the units it is
computed on; the Yeo-Johnson family transforms \eqn{y + 1} so where
\eqn{y \ge 0}{y >= 0}, and \eqn{-(1 - y)} with the power \eqn{2 -
\lambda_j} where \eqn{y < 0}, normalised by the geometric mean of its
Jacobian. Box-Cox needs positive data: a column with a zero or a negative
value is refused, by name.

With the mean and covariance of the transformed data profiled out, the
log-likelihood of the \eqn{m} units of a subset is, up to a constant,
\eqn{-\frac{m}{2}\log|\hat\Sigma(\lambda)|}{-(m/2) log det Sigma(lambda)},
\eqn{\hat\Sigma}{Sigma} the ML covariance of their normalised transformed
data. Its maximum \eqn{\hat\lambda}{lambda-hat} over all \eqn{p} powers is
found by Newton's method with the exact gradient and Hessian (steps halved
until the likelihood rises, a ridge where the Hessian is not negative
definite); the test of \code{lambda0} is
\eqn{2\{l(\hat\lambda) - l(\lambda_0)\}}{2 (l(lambda-hat) - l(lambda0))},
compared with \eqn{\chi^2_p}{chi-square on p degrees of freedom}. At
\eqn{m = n} they are the estimate and test of \code{car::powerTransform} and
\code{car::testTransform} on all units.

\emph{What is reused from step to step.} One search, on the data
transformed with \code{lambda0}, gives the subsets of all steps. The
logarithms of the data (and, for Yeo-Johnson, which power each value takes)
and the Jacobian's terms are computed once for all units. The maximisation
at step \eqn{m} starts from the estimate at step \eqn{m - 1} (from
\code{lambda0} at the first step), so that it takes two or three Newton
steps, and stops once a full Newton step is below \eqn{10^{-4.5}}, after
which the error is of the order of its square. The cross products of the
transformed subset are formed again at each Newton iterate, in native code:
the transformed columns change with \eqn{\lambda}, so the subset's
covariance at one step gives that of the next only at the same
\eqn{\lambda}, where no work remains.

\code{transform()} gives the data transformed with any \code{lambda}, to be
searched with \code{\link{fs_search}} once the transformation is chosen
(from the estimates, the test or the fan plot of \code{\link{fs_fan}}).
}
\value{
\code{fs_transform} gives an object of class \code{"fs_transform"}:
\code{estimates}, a \eqn{T \times p}{T x p} matrix of the estimates by step
(rows named by \eqn{m}); \code{statistic}, the likelihood-ratio statistic by
step, on \code{df} \eqn{= p} degrees of freedom; \code{converged}, whether
the maximisation converged at each step; \code{m}, \code{m0}, \code{n},
\code{p}; \code{lambda0}, \code{family}, \code{data} (the data as checked),
\code{start} and \code{start_method} of the search; \code{joined}, the
subset size at which each unit joined the subset for the last time (as in
\code{\link{fs_search}}); \code{transformed}, the
data transformed with \code{lambda0}; \code{call}.

\code{as.data.frame} gives one row per step: \code{m}, the estimates
\code{lambda_<variable>}, \code{statistic} and \code{p.value}. \code{summary}
shows them at ten steps spread over the search. \code{transform} gives the
transformed data as a matrix with the dimnames of \code{x}.
}
\references{
Atkinson, A. C., Riani, M. and Cerioli, A. (2004) \emph{Exploring
Multivariate Data with the Forward Search}, chapter 4. Springer.

Riani, M. and Atkinson, A. C. (2001) A unified approach to outliers,
influence, and transformations in discriminant analysis. \emph{Journal of
Computational and Graphical Statistics}, \bold{10}, 513--544.

Atkinson, A. C., Riani, M. and Corbellini, A. (2021) The Box-Cox
transformation: review and extensions. \emph{Statistical Science},
\bold{36}, 239--255.
}
\seealso{\code{\link{fs_fan}} for the fan plot, \code{\link{fs_search}}.}
\examples{
set.seed(1)
z <- matrix(rnorm(300), 100)
y <- cbind(a = exp(z[, 1] / 2), b = (2 + z[, 2] / 2)^2, c = 4 + z[, 3])
fit <- fs_transform(y)
fit
summary(fit)
plot(fit)
# Search the data transformed with the powers chosen.
fs_search(transform(fit, lambda = c(0, 0.5, 1)))
}
