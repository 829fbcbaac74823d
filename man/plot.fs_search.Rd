\name{plot.fs_search}
\alias{plot.fs_search}
\title{Forward plots of a search}
\description{
Forward plots, against the subset size \eqn{m}, of the statistics monitored
by \code{\link{fs_search}}.
}
\usage{
\method{plot}{fs_search}(x, which = c("minOutside", "distances"), envelope = NULL,
     levels = c(0.01, 0.5, 0.99, 0.999, 0.9999, 0.99999), highlight = NULL,
     ask = NULL, ...)
}
\arguments{
\item{x}{a result of \code{fs_search}.}
\item{which}{the plots, among \code{"minOutside"} (the minimum distance
  outside the subset with its envelopes), \code{"distances"} (all distances,
  the outlying or last-joining units highlighted and labelled),
  \code{"determinants"}, \code{"means"} and \code{"covariances"}.}
\item{envelope}{an \code{\link{fs_envelope}} for the data's \eqn{n},
  \eqn{p} and \eqn{m_0}{m0}; computed with \code{levels} when \code{NULL}.}
\item{levels}{the envelope levels drawn by default.}
\item{highlight}{units to highlight in the distance plot.}
\item{ask}{whether to ask before each plot; by default when several are
  drawn on an interactive device.}
\item{...}{passed to the plotting functions.}
}
\value{\code{x}, invisibly.}
\examples{
fit <- fs_search(stackloss)
plot(fit)
plot(fit, which = "means")
}
\keyword{hplot}
