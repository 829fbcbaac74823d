\name{plot.fs_search}
\alias{plot.fs_search}
\title{Forward plots of a search}
\description{
Forward plots, against the subset size \eqn{m}, of the statistics monitored
by \code{\link{fs_search}}, and the diagnostic plots of the fit of the
homogeneous part.
}
\usage{
\method{plot}{fs_search}(x, which = c("minOutside", "distances"), envelope = NULL,
     levels = c(0.01, 0.5, 0.99, 0.999, 0.9999, 0.99999), highlight = NULL,
     labels = 10L, ask = NULL, means = c("standardised", "panels", "raw"),
     covariances = c("correlations", "panels", "raw"), ...)
}
\arguments{
\item{x}{a result of \code{fs_search}.}
\item{which}{the plots, among the forward plots \code{"minOutside"} (the
  minimum distance outside the subset with its envelopes),
  \code{"distances"} (every unit's distance), \code{"maxInside"},
  \code{"mthDistance"}, \code{"nextDistance"} (the other series at the
  subset's boundary), \code{"gap"} (\code{nextDistance} minus
  \code{mthDistance}), \code{"determinants"}, \code{"means"} and
  \code{"covariances"}, and the diagnostics \code{"index"}, \code{"qq"},
  \code{"dd"} and \code{"pairs"} of \code{\link{fs_fit}(x)} (see
  \code{\link{plot.fs_fit}}); or \code{"all"}, every plot whose statistics
  the search holds, in that order.}
\item{envelope}{an \code{\link{fs_envelope}} for the search's \eqn{n},
  \eqn{p} and \eqn{m_0}{m0}, drawn in the \code{"minOutside"} plot instead
  of the bands the outlier rule read; \code{NULL}: those bands (see
  Details).
  Anything else, or an envelope for another \eqn{n}, \eqn{p} or \eqn{m_0}{m0},
  is refused with a message naming what differs.}
\item{levels}{the envelope levels drawn by default: the closed form at all
  of them; of simulated or given bands, those the rule keeps (1\%, 99\%,
  99.9\%, 99.99\%, 99.999\%), so that the 50\% line is not drawn.}
\item{highlight}{the units drawn in colour in the distance plot: unit
  numbers, unit names (row names) or a logical vector with one value per
  unit. By default the declared outliers, else the five units that joined
  the subset last.}
\item{labels}{the units labelled in the distance plot and the diagnostics:
  a single number, how many of the highlighted (or outlying) units to label,
  those most remote at the end of the homogeneous part; or the units
  themselves, by name, by a logical vector or by two or more numbers (one
  unit by number: give its name, as \code{"7"}). \code{0} labels none.}
\item{ask}{whether to ask before each plot; by default when several are
  drawn on an interactive device.}
\item{means}{how the \code{"means"} plot shows the subset means:
  \code{"standardised"} (the default), each variable's mean less its mean
  over all \eqn{n} units, divided by its standard deviation over them, on one
  axis; \code{"panels"}, one panel per variable in its own units;
  \code{"raw"}, every mean on one axis.}
\item{covariances}{how the \code{"covariances"} plot shows the subset
  covariance matrix: \code{"correlations"} (the default), a triangle of
  panels with each variable's standard deviation on the diagonal and the
  correlation of each pair below it, on -1 to 1; \code{"panels"}, the same
  triangle of variances and covariances, each on its own axis;
  \code{"raw"}, every variance and covariance on one axis.}
\item{...}{passed to the plotting functions: \code{main}, \code{ylim} and
  other graphical parameters.}
}
\details{
The distance plot draws the highlighted units in one colour and every other
unit in grey, with a legend above the plot. Its labels stand right of the
last step, spread apart so that none overlaps another, each joined by a thin
line to the end of its unit's line. The grey lines are drawn as one
polyline at about one step per pixel of the device (every step next to a
singular one is kept), so that the plot of thousands of units stays quick.

The \code{"minOutside"} plot draws the bands the outlier rule of the search
read (\code{fit$outliers}, see \code{\link{fs_outliers}}): for simulated
bands the 1\% and 99\% bands as simulated and the signal bands (99.9\%,
99.99\%, 99.999\%) times the factor \eqn{k}, each labelled so in the legend
(\code{"99.9\% x 1.02"}), whose title says where the bands come from
(\code{"simulated from 1600 searches"}, \code{"closed form"}); a dotted
vertical line labelled \code{"read from m = ..."} marks the first step the
rule read. Without the rule's result (\code{fit$outliers} is \code{NULL})
the plot draws the closed form and its legend says so. The legend stands
in the top left, top right or bottom right corner, whichever hides the
fewest values of \eqn{d(m)}, then of the bands over the later half of the
search.

Bands rise steeply over the first steps, at small \eqn{n} to thousands of
times the data. The y axis of the \code{"minOutside"} plot and of
\code{\link{plot.fs_outliers}} holds the data in full and the bands over the
later half of the steps read; where it cuts a band a note above the plot
says so and how high that band reaches. A given \code{ylim} is kept.

Every envelope level has the same colour in every plot of the package,
whatever the other levels drawn with it. The signal of the outlier rule is
a dotted vertical line labelled with its \eqn{m}.

Steps whose subset fit is singular have no distances: the lines break there
and a note under the plot names them.

The determinants are drawn on a log scale. Those that are \code{Inf}
(beyond the range of doubles) or 0 (below it, or a singular subset) cannot
be: their steps are marked by ticks on the top and bottom axes and named in
a note above the plot; when no determinant is positive and finite the plot
holds the note alone.

The \code{"minOutside"} plot and the boundary series of the steps before the
last need units outside the subset: a search that starts from all \eqn{n}
units (\eqn{m_0 = n}{m0 = n}) has none, and the plot is refused for it.
}
\value{\code{x}, invisibly.}
\seealso{\code{\link{fs_fit}} and \code{\link{plot.fs_fit}} for the fit of
  the homogeneous part.}
\examples{
fit <- fs_search(stackloss)
plot(fit)
plot(fit, which = "distances", highlight = c(1, 2, 3, 21), labels = 4)
plot(fit, which = c("gap", "means"))
plot(fit, which = "means", means = "panels")
plot(fit, which = "covariances")
plot(fit, which = "minOutside", ylim = c(0, 6))
}
\keyword{hplot}
