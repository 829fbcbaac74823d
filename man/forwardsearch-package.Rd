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
\section{Reproducibility}{
The numerical kernels are native code that calls the BLAS and LAPACK R
uses. With a given library the results are reproducible to the last bit,
from run to run, whatever the number of cores or workers and, with
OpenBLAS, whatever its number of threads. Under another library (OpenBLAS
instead of the reference BLAS, say) the fits agree to rounding and the
subsets are the same except where rounding decides a tie between two
distances at a subset's boundary, as at the first step from a start of
\eqn{p + 1} units; the Details of \code{\link{fs_search}} say what holds.
}
\keyword{package}
