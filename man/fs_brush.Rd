\name{fs_brush}
\alias{fs_brush}
\alias{fs_brush.default}
\alias{fs_brush.fs_search}
\alias{fs_brush.fs_random_starts}
\alias{fs_brush.fs_clusters}
\title{Linked, brushable forward plots in a self-contained HTML page}
\description{
Writes one HTML file with the forward plots of a search linked to a
scatterplot matrix of the data: select trajectories in the forward plot and
see those units in the scatterplots, or select points and see their
trajectories. The data, script and style are inside the file, which refers
to nothing on the network: it opens offline in any browser and can be sent
or kept beside a paper's figures.
}
\usage{
fs_brush(x, file = tempfile(fileext = ".html"), browse = interactive(), ...)
\method{fs_brush}{fs_search}(x, file = tempfile(fileext = ".html"),
     browse = interactive(), lines = 2000, cells = 3e5, title = NULL, ...)
\method{fs_brush}{fs_random_starts}(x, file = tempfile(fileext = ".html"),
     browse = interactive(), data = x$data, subsets = 100, cells = 3e5,
     title = NULL, ...)
\method{fs_brush}{fs_clusters}(x, file = tempfile(fileext = ".html"),
     browse = interactive(), subsets = 100, cells = 3e5, title = NULL, ...)
}
\arguments{
\item{x}{a result of \code{\link{fs_search}}, \code{\link{fs_random_starts}}
  or \code{\link{fs_clusters}}.}
\item{file}{the HTML file to write.}
\item{browse}{whether to open the page with \code{\link[utils]{browseURL}}.}
\item{lines}{the most trajectories drawn: beyond, the declared outliers, the
  quarter of \code{lines} furthest at \eqn{m = n} and an even sample of the
  rest by that distance.}
\item{cells}{the most distances stored (trajectories times subset sizes);
  beyond, the subset sizes are thinned evenly, keeping \eqn{m_0}{m0},
  \eqn{n} and the signal with its neighbours.}
\item{title}{a line under the heading; by default the call that made \code{x}.}
\item{data}{the data searched, kept by \code{fs_random_starts}.}
\item{subsets}{the number of starts (the first ones) whose subsets are
  stored: each is searched again, monitoring membership.}
\item{...}{unused.}
}
\details{
The page of a search shows the forward plot of the Mahalanobis distances (one
trajectory per unit; declared outliers in red), the minimum distance outside
the subset with the bands the outlier rule of \code{\link{fs_outliers}} read
and the signal, and a scatterplot matrix of (up to six of) the variables; for
one variable, its values against the row number. The bands are those of the
search's rule result (\code{x$outliers}): simulated (by default up to 200 units), given
or in closed form, at 1\%, 99\% and the signal levels 99.9\%, 99.99\% and
99.999\%, the signal bands times the rule's factor \eqn{k} (shown from the
first step the rule read, which a dotted line marks), and the \eqn{1 -
\alpha}{1 - alpha} band times \eqn{k} at \eqn{m = n - 1}, the one step the
signal reads it; the key above the plot says which ("simulated from 1600
searches, signal bands x 1.002", "closed form"). A search without a rule
result gets the closed-form envelopes at 1\%, 50\%, 99\%, 99.9\%, 99.99\% and
99.999\% at every step, and the key says so. A slider sets the subset size \eqn{m}: the points of the units in
the subset at \eqn{m} are filled, the others hollow. Dragging a rectangle
selects the units whose trajectory crosses it, or whose points lie in it
(in the minimum-outside plot, the units that joined at the steps under the
rectangle); shift-drag adds to the selection, Esc clears it. The selection is
highlighted in every view and shown as R code, \code{c(7, 11, 20)}, to paste
into \code{highlight =} of \code{\link{plot.fs_search}} or \code{start =} of
\code{fs_search}. Hovering shows a unit's label, the step at which it joined
the subset and its distance.

The page of random starts shows one trajectory per start (the
\eqn{(m + 1)}-th smallest distance) with the envelopes; selecting
trajectories selects starts, and the scatterplot matrix fills the subset of
the first of them at \eqn{m}, which is shown as R code too. Units selected in
the scatterplots highlight, in green, the starts whose subset at \eqn{m}
holds them all.

The page of a clustering (\code{\link{fs_clusters}}) is that of its first
round of random starts with the groups coloured: each start's trajectory in
the colour of the group its peak reaches, grey for the others, and each unit's
point in its group's colour, grey for unassigned units; a note under the
heading names the colours.

The URL fragment selects units, starts and the step when the page opens, and
follows the selection: \code{page.html#sel=11,12,13,14&m=70} or
\code{#start=3&m=40}; a part that does not decode is ignored.

The views fit the window's width: side by side down to about 800 pixels
(narrowed together), one above the other below that; they are laid out again
when the window's width changes. Labels, variable names and the title are
shown as text whatever characters they hold.

Numbers are stored to the digits the plots need: distances, envelopes and
minimum distances outside to 4 significant digits, the data to 6.
Membership is stored as the steps at which each unit enters or leaves the
subset. Distances and membership not kept by \code{fs_search} are computed
again from the same start (up to \eqn{4 \times 10^6}{4e6} cells), or beyond
from the monitored means and covariances at the stored steps; the page lists
what was thinned or recomputed.
}
\value{The path of the file, invisibly.}
\seealso{\code{\link{plot.fs_search}}, \code{\link{plot.fs_random_starts}}}
\examples{
fit <- fs_search(stackloss)
page <- fs_brush(fit, browse = FALSE)
file.size(page)
rs <- fs_random_starts(stackloss, k = 20, seed = 1)
fs_brush(rs, file = tempfile(fileext = ".html"), browse = FALSE)
}
\keyword{hplot}
\keyword{dynamic}
