\name{fs_fit}
\alias{fs_fit}
\alias{print.fs_fit}
\alias{plot.fs_fit}
\alias{as.data.frame.fs_fit}
\title{The fit of the subset at one step of a search}
\description{
The subset of a forward search at subset size \eqn{m} (by default the
homogeneous part found by the outlier rule, the clean fit), its centre and
covariance and the Mahalanobis distances of all units from them, with
diagnostic plots: the distances by unit, a chi-square QQ plot, the
distance-distance plot and a scatterplot matrix with the units outside the
subset marked.
}
\usage{
fs_fit(fit, m = NULL, level = 0.975)
\method{print}{fs_fit}(x, digits = 4L, ...)
\method{plot}{fs_fit}(x, which = c("index", "qq", "dd", "pairs"), labels = 10L,
     ask = NULL, ...)
\method{as.data.frame}{fs_fit}(x, row.names = NULL, optional = FALSE, ...)
}
\arguments{
\item{fit}{a result of \code{\link{fs_search}}.}
\item{m}{the subset size, between the search's \eqn{m_0}{m0} and \eqn{n};
  by default the size of the homogeneous part,
  \code{fit$outliers$homogeneous} (\eqn{n} when the search has no outlier
  rule).}
\item{level}{the level of the cut-off of the distances.}
\item{x}{a result of \code{fs_fit}.}
\item{digits}{significant digits printed.}
\item{which}{the plots, among \code{"index"}, \code{"qq"}, \code{"dd"} and
  \code{"pairs"}, or \code{"all"}; by default all four.}
\item{labels}{as in \code{\link{plot.fs_search}}: how many of the outlying
  units to label, the most remote first (labels that would fall on another
  are left out), or the units to label.}
\item{ask}{whether to ask before each plot; by default when several are
  drawn on an interactive device.}
\item{row.names, optional}{for \code{as.data.frame}: passed on or ignored.}
\item{...}{passed to the plotting functions (\code{main} and other
  graphical parameters); ignored by \code{print}.}
}
\details{
The subset is exact: the search's monitored membership at step \eqn{m}
when it was kept, else recomputed from the fit of the step before, else
found by searching again from the same start. The centre and covariance are
those the search monitored at that step (\code{source = "monitored"}), else
\code{colMeans} and \code{cov} of the subset's rows (\code{source =
"computed"}); both are the mean and the unbiased covariance of the subset.
The distances are plain Mahalanobis distances, whether or not the search
scaled its own. Where the search ran on rescaled data (see \emph{Extreme
magnitudes} in \code{\link{fs_search}}), the centre, the distances, the
standard deviations and correlations and the classical distances of the
\code{"dd"} plot are computed on that scale and brought back, so that they
are those of the same data on an ordinary scale; covariances beyond the
range of doubles are \code{Inf} or 0, and \code{print} then shows the
standard deviations and correlations instead.

The cut-off is the \code{level} quantile of the distance of a unit outside a
subset of \eqn{m} units from a normal sample,
\eqn{\sqrt{(m^2 - 1) p / (m (m - p)) F_{p, m - p}(level)}}{sqrt((m^2 - 1) p / (m (m - p)) qf(level, p, m - p))},
which tends to \eqn{\sqrt{\chi^2_p(level)}}{sqrt(qchisq(level, p))} as
\eqn{m} grows.

The plots: \code{"index"}, the distances by unit with the cut-off;
\code{"qq"}, the sorted distances against the square roots of
\eqn{\chi^2_p}{chi-square(p)} quantiles, with the line of equality;
\code{"dd"}, the distances against the classical Mahalanobis distances
(from the mean and covariance of all units), with the cut-off and
\eqn{\sqrt{\chi^2_p(level)}}{sqrt(qchisq(level, p))}; \code{"pairs"}, a
scatterplot matrix of the data (for one variable, its values by unit). The
outlying units (see Value) are drawn in colour and a legend names them,
\emph{outside the subset} or, where the final test of the rule declared
units of the subset too, \emph{declared outlying}.
}
\value{
\code{fs_fit} gives an object of class \code{"fs_fit"}: \code{m};
\code{subset}, a logical vector named by unit, \code{TRUE} for the units in
the subset; \code{center} and \code{cov}; \code{sd} and \code{cor}, the
standard deviations and correlations of \code{cov}; \code{distances} of all
units; \code{classical}, their distances from the mean and covariance of all
units;
\code{outlying}, \code{!subset}, except at the homogeneous size, where it
flags the units the outlier rule declared: those outside the subset and
any of the subset that its final test declared (see \code{\link{fs_outliers}}); \code{cutoff} and \code{level}; \code{source}; \code{signal};
\code{n}, \code{p}, \code{data} and \code{na.action} (as in
\code{\link{fs_search}}). These are of the \eqn{n} units searched; where
rows were left out for missing values, \code{print} says which, and
\code{as.data.frame} aligns the fit with the data given to
\code{fs_search}: one row per row of it, with \code{unit} (the row
number), \code{name}, \code{distance}, \code{subset} and \code{outlying},
\code{NA} for the rows left out, as the weights of
\code{robustbase::covMcd} are. \code{print} and \code{plot} return
\code{x} invisibly.
}
\seealso{\code{\link{fs_search}}, \code{\link{fs_outliers}},
  \code{\link{plot.fs_search}}}
\examples{
set.seed(1)
x <- rbind(matrix(rnorm(200), 100, 2), matrix(rnorm(10, 5), 5, 2))
search <- fs_search(x)
clean <- fs_fit(search)
clean
which(clean$outlying)
plot(clean, which = "dd")
plot(fs_fit(search, m = 60), which = "index")
}
\keyword{multivariate}
\keyword{robust}
