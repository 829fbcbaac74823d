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
     labels = 10L, ask = NULL, ...)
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
  \eqn{p} and \eqn{m_0}{m0}; computed with \code{levels} when \code{NULL}.
  Anything else, or an envelope for another \eqn{n}, \eqn{p} or \eqn{m_0}{m0},
  is refused with a message naming what differs.}
\item{levels}{the envelope levels drawn by default.}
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
plot(fit, which = "minOutside", ylim = c(0, 6))
}
\keyword{hplot}
