\name{fs_boxplot}
\alias{fs_boxplot}
\alias{print.fs_boxplot}
\alias{plot.fs_boxplot}
\title{Robust Bivariate Boxplots}
\description{
  For every pair of variables, an inner contour holding about a given
  fraction of the units, found by peeling convex hulls and smoothing one of
  them with a closed cubic B-spline, and an outer contour obtained by scaling
  the inner contour out from a robust centre. Units beyond the outer contour
  are candidate outliers. The units inside the inner contours of every pair
  form the robust \code{"boxplot"} start of the forward search.
}
\usage{
fs_boxplot(x, inner = 0.5, outer = 0.99)

\method{print}{fs_boxplot}(x, \dots)

\method{plot}{fs_boxplot}(x, vars = seq_len(ncol(x$data)), labels = TRUE,
     label_max = 10L, col = c("grey30", "blue", "red"), main = "Robust bivariate boxplots", \dots)
}
\arguments{
  \item{x}{for \code{fs_boxplot}, a numeric matrix or data frame with at
    least 4 rows and 2 columns and finite values, no pair of columns on
    which the units lie on a line (see Details); for the methods, an object
    of class \code{"fs_boxplot"}.}
  \item{inner}{the fraction of the units that the inner contour should hold,
    strictly between 0 and 1.}
  \item{outer}{the level of the outer contour under a bivariate normal
    distribution, strictly between \code{inner} and 1.}
  \item{vars}{the variables to show, at least two, by number or by name.}
  \item{labels}{whether to label the units beyond the outer contour with
    their row names (or row numbers).}
  \item{label_max}{the most units labelled in a panel: where more lie beyond
    its outer contour, the \code{label_max} farthest from the centre (on the
    panel's scale) are labelled, so that large samples stay legible.}
  \item{col}{colours of the points, of the contours and of the units beyond
    the outer contour.}
  \item{main}{the title above the matrix of panels; a key under it names the
    inner contour, the outer contour, the robust centre and the units beyond
    the outer contour.}
  \item{\dots}{further graphical parameters passed to \code{plot} for the
    points; ignored by \code{print}.}
}
\details{
  Convex hulls of the pair are peeled one at a time: each hull is that of the
  units left after removing the vertices of the hulls outside it. The closed
  uniform cubic B-spline with the vertices of a hull as control points
  (wrapped around, so that the curve closes) lies inside the hull. The inner
  contour is the smoothed curve, among the hulls around the depth at which
  the peeled set falls below \code{inner} times the number of units, that
  holds the number of units closest to that target.

  The robust centre is the mean of the units inside the inner contour. The
  outer contour is the inner one scaled out from the centre by
  \eqn{\sqrt{\chi^2_{2}(outer) / \chi^2_{2}(inner)}}{sqrt(qchisq(outer, 2) / qchisq(inner, 2))}:
  the contours of a bivariate normal density are ellipses, the one holding
  probability \eqn{a} having squared Mahalanobis radius
  \eqn{\chi^2_2(a)}{qchisq(a, 2)}, so the ratio turns its \code{inner}
  contour into its \code{outer} one (2.578 for the defaults). A unit is
  beyond the outer contour when the segment from the centre to the unit
  crosses it.

  The units lie on a line in a pair, and the pair is refused, when the
  centred pair, each column scaled to unit length, has a smallest singular
  value at most \eqn{10^{-7}}{1e-7} times the largest (for a pair, an absolute
  correlation of about \eqn{1 - 2 \times 10^{-14}}{1 - 2e-14} or more): its
  hulls are slivers and the contours say nothing about the units.

  Hull peeling takes only a few units of a tight cluster at a time, so a
  cluster of outliers holding a sizeable fraction of the data can stretch the
  inner contour towards itself.

  The hulls and the crossings of the contours form cross products of
  coordinate differences, which overflow or underflow far from 1. When the
  largest magnitude of some column is outside
  \eqn{[2^{-400}, 2^{400}]}{[2^-400, 2^400]}, the boxplots are computed on
  the data with every column multiplied by the power of two that brings its
  largest magnitude into \eqn{[1, 2)}, and the contours and centres are
  multiplied back (exact but for results beyond the range of doubles); the
  units inside and beyond are those of the scaled data. Data on that range
  are used as given.
}
\value{
  An object of class \code{"fs_boxplot"}, a list with components
  \item{pairs}{a list with one element per pair of variables, named
    \code{"a:b"} after the column names, each a list with \code{vars} (the
    two column numbers), \code{inner} and \code{outer} (the closed contours,
    matrices with columns \code{x} and \code{y} for the first and second
    variable of the pair), \code{center} (the robust centre),
    \code{inside} (the row numbers of the units inside the inner contour)
    and \code{beyond} (the row numbers of the units beyond the outer
    contour).}
  \item{inner, outer}{the levels used.}
  \item{factor}{the scale factor from the inner to the outer contour.}
  \item{data}{the data as a double matrix with column names.}
  \item{units}{the labels of the units.}
  \code{print} and \code{plot} return \code{x} invisibly. \code{plot} draws
  a scatterplot matrix with both contours (inner solid, outer dashed), the
  robust centre (a cross) and the units beyond the outer contour labelled.
}
\references{
  Zani, S., Riani, M. and Corbellini, A. (1998). Robust bivariate boxplots
  and multiple outlier detection. \emph{Computational Statistics and Data
  Analysis} \bold{28}, 257--270.

  Atkinson, A. C., Riani, M. and Cerioli, A. (2004). \emph{Exploring
  Multivariate Data with the Forward Search}. Springer, New York.
}
\examples{
set.seed(1)
x <- matrix(rnorm(300), 100, 3, dimnames = list(NULL, c("a", "b", "c")))
x[1:3, 1:2] <- x[1:3, 1:2] + 4
b <- fs_boxplot(x)
b
plot(b)
}
\keyword{multivariate}
\keyword{hplot}
