\name{forwardsearch-package}
\alias{forwardsearch-package}
\alias{forwardsearch}
\docType{package}
\title{The forward search for multivariate data}
\description{
The forward search grows a subset of units from a robust start one unit at
a time, refitting the mean and covariance at every step and monitoring the
Mahalanobis distances. Outliers and clusters show as jumps in the forward
plots. Main functions: \code{\link{fs_search}}, \code{\link{plot.fs_search}},
\code{\link{fs_outliers}}, \code{\link{fs_envelope}},
\code{\link{fs_random_starts}} and \code{\link{fs_boxplot}}.
}
\keyword{package}
