\name{fs_random_starts}
\alias{fs_random_starts}
\alias{print.fs_random_starts}
\alias{plot.fs_random_starts}
\alias{as.data.frame.fs_random_starts}
\alias{summary.fs_random_starts}
\alias{print.summary.fs_random_starts}
\alias{fs_groups}
\title{Forward searches from many random starts, and the groups they find}
\description{
Runs the forward search from \code{k} distinct random starting subsets and
keeps, from each, the \eqn{(m + 1)}-th smallest distance at every step: the
random-start forward plot, in which searches that pass through clusters show
as separate bundles of trajectories. By default each search's subset at its
peak, where the search is about to leave a cluster, is kept too, and the
distinct groups among them are listed by \code{print} and \code{summary}
and given as unit numbers by \code{fs_groups}, ready to start a search.
}
\usage{
fs_random_starts(x, k = 100, m0 = ncol(x) + 1L, scaled = FALSE, seed = NULL,
                 cores = 1L, cluster = NULL, chunk = NULL, keep = "peak",
                 peak_from = NULL, engine = c("auto", "exact", "update"))
fs_groups(x, m = NULL)
\method{summary}{fs_random_starts}(object, ...)
\method{plot}{fs_random_starts}(x, envelope = NULL, levels = c(0.01, 0.5, 0.99, 0.999),
     main = "Forward plots from random starts", ylim = NULL, ...)
\method{as.data.frame}{fs_random_starts}(x, row.names = NULL, optional = FALSE, ...)
}
\arguments{
\item{x}{a numeric matrix or data frame, without constant or collinear
  columns (refused to the tolerance \eqn{10^{-7}}{1e-7} of
  \code{\link{fs_search}}); for \code{plot}, a result of
  \code{fs_random_starts}.}
\item{k}{the number of starts.}
\item{m0}{the size of every start, between \eqn{p + 1} and \eqn{n - 1}.}
\item{scaled}{whether distances are scaled, as in \code{\link{fs_search}}.}
\item{seed}{an integer seed for the starts; the caller's random number stream
  is left as it was. The starts are drawn in the calling process, so results
  do not depend on \code{cores}, \code{cluster} or \code{chunk}, as long as
  every worker uses the same BLAS and LAPACK (on the same kind of processor,
  for OpenBLAS).}
\item{cores}{the number of forked processes (\code{parallel::mclapply}); at
  most one per chunk is started. A request above the CPUs this process may
  run on (\code{parallelly::availableCores()} where \pkg{parallelly} is
  installed, which counts the affinity mask and cgroup limits, else
  \code{parallel::detectCores()} within the affinity mask of
  \code{parallel::mcaffinity()}), or in any case above 256 (which keeps the
  pipes to the processes within what \code{select()} can wait on), is
  lowered to that bound with a message; the result does not change.}
\item{cluster}{a cluster from \code{parallel::makeCluster}, which may span
  several machines with the package installed, or \code{"future"}: the
  workers of the plan set with \code{future::plan()} (this needs the package
  \pkg{future}), the route to schedulers such as Slurm through
  \pkg{future.batchtools}; used instead of \code{cores}. A cluster's workers,
  and those of the plan, load the package from the library it was loaded
  from in this session if they have it, else from their own libraries.}
\item{chunk}{the number of starts handed to a worker at a time (with the
  exact engine and \code{keep = "none"}, to one native call); by default
  about four chunks a worker, and never more than the
  \eqn{\lfloor (2^{31} - 1) / (n - m_0) \rfloor}{floor((2^31 - 1) / (n - m0))} starts whose
  series fit one native vector.}
\item{keep}{what to keep of each search besides its distances:
  \code{"peak"} (the default), the subset at the search's peak; subset sizes
  between \eqn{m_0}{m0} and \eqn{n - 1}, the subsets at those sizes; or
  \code{"none"}, nothing. See \sQuote{Groups}.}
\item{peak_from}{the smallest subset size at which peaks are sought, between
  \eqn{m_0}{m0} and \eqn{n - 2}; by default the larger of
  \eqn{\lceil n / 10 \rceil}{ceiling(n / 10)} and \eqn{3p} (at least
  \eqn{m_0}{m0}, at most \eqn{n - 2}). Lower it to find groups of
  fewer units.}
\item{engine}{the engine of the searches, as in \code{\link{fs_search}}:
  \code{"exact"} gives distances fixed to the bit; \code{"update"} the
  subsets of the exact engine at every step (and so the same peaks' subsets
  and groups wherever no two steps' distances come within rounding of each
  other) and distances within \eqn{10^{-10}}{1e-10} relative of the exact
  engine's. \code{"auto"} (the default) takes the exact engine up to
  \eqn{n = 2000}{n = 2000} units and the updating engine above. \code{print}
  says which ran.}
\item{m}{for \code{fs_groups}, \code{NULL} for every group, else the subset
  sizes of the groups wanted (with \code{keep} sizes: some of them).}
\item{object}{a result of \code{fs_random_starts}.}
\item{envelope, levels}{as in \code{\link{plot.fs_search}}: \code{envelope} must be
  an \code{\link{fs_envelope}} for the searches' \eqn{n}, \eqn{p} and \eqn{m_0}{m0}.}
\item{ylim}{the range of the y axis. By default it runs from the smallest
  distance or envelope to the largest, but stops at 1.5 times the 99.5\%
  quantile of all the distances, so that the first steps of a few searches
  do not squash the rest; the plot says so when it cuts the axis.}
\item{main, ...}{passed to \code{matplot}.}
\item{row.names, optional}{passed on or ignored.}
}
\details{
With the exact engine and \code{keep = "none"} each chunk of starts is one
native call that reuses a single workspace of \eqn{O(np)}{O(n p)} for all
its searches; otherwise each search is a call of its own. The result takes
\eqn{8 (n - m_0) k}{8 (n - m0) k} bytes, into which each chunk's series are
copied as soon as they return. In interactive sessions long
sequential runs show a progress bar.

A step whose subset fit is singular (as defined in \code{\link{fs_search}})
has no distance: \code{NA} in \code{nextDistance}, a gap in the plot, and a
count in \code{print}. Where some column repeats a value at least
\eqn{m_0}{m0} times, so that a subset can be constant in it, or where the
native driver meets a non-finite distance, each search is run again with
the means, covariances and determinants that tell these steps apart; the
distances are the same either way.

Data of extreme magnitude are searched on a safe scale, as described in
\code{\link{fs_search}} (section \sQuote{Extreme magnitudes}): the
distances are those of the same data scaled by powers of two into
\eqn{[2^{-400}, 2^{400}]}{[2^-400, 2^400]}, and scaled distances are
reported on the user's scale.

Every chunk's reply from a worker carries the chunk's number and a token of
the call, so a reply is never taken for another chunk's. A chunk whose
process or worker (forked, of a cluster or of the future plan) dies
(killed, out of memory) or stops with an error is recomputed in the calling
process with a warning that names the chunks (as pieces, numbered in the
order of the starts) and the reasons, the error of a worker that could not
load the package among them; the chunks that arrived are kept, and the
result is the same as without failures. A cluster hands each worker its
next chunk as its reply arrives, so a worker that dies loses only the chunk
it held, the others go on, and the warning says the cluster is broken; a
later call on it stops with an error saying so. A future plan that lost a
worker may fail the chunks sent to that worker, which are recomputed alike:
set the plan again. A cluster that answers with a reply to an earlier call,
as one does after that call was interrupted (Ctrl-C), is refused with an
error, on this and every later call: stop it with
\code{parallel::stopCluster} and make a new one.

With the default \eqn{m_0 = p + 1}{m0 = p + 1} every start's units are at
the same distance from its fit, and where the first step keeps some of them
and drops others, the rounding of the BLAS decides which: under another
BLAS such a search may follow another path (see \code{\link{fs_search}}).
The other searches agree to rounding.

\code{print} says from which step every search holds the same subset (their
distances agree, bit for bit, from there on): before it the searches took
different paths through the data.
}
\section{Groups}{
A search from a random start that falls into a cluster grows through it;
once the cluster is used up, the \eqn{(m + 1)}-th distance is that of a unit
of another cluster and rises to a peak, then collapses as the fit moves
over to the new units. The \emph{peak} of a search is the step
\eqn{m \ge}{m >=} \code{peak_from}, \eqn{m < n - 1}, whose distance
\eqn{d_m} exceeds every later one by the largest factor,
\eqn{d_m / \min_{m' > m} d_{m'}}{d[m] / min(d[m'], m' > m)}, its \emph{fall};
its subset, of \eqn{m} units, is the cluster the search is about to leave. A
search whose distances never exceed all later ones has no peak (\code{NA}).
The first steps are left out because searches from random starts move
through the data toward a cluster there, and their distances jump about.

The subsets are those of the searches themselves, kept in the same pass:
each search monitors its means and covariances as well as its distances,
and once it ends its subset at size \eqn{m} (its peak, or a size of
\code{keep}) is read off it: the \eqn{m} units nearest the fit at
\eqn{m - 1}, which rounding cannot reorder where the fit is well
conditioned and the \eqn{m}-th and \eqn{(m + 1)}-th distances lie apart,
as for \code{\link{fs_outliers}}; only where they do not (near ties, ill
conditioned fits, data searched on a safe scale) is that start searched
again for its membership. Monitoring the fits costs a few percent of a
search; on data without clusters, where most starts end at subsets of
their own, this halves the time of the earlier design, which searched
again once per distinct subset (bench/STARTS.md). \code{keep = "peak"} is
the default because the groups are what the random starts are run for;
\code{keep = "none"} gives the distances alone. The memory taken is that of
the fits of the searches in flight, \eqn{O(n p^2)}{O(n p^2)} each, and of
the kept subsets, at most \eqn{k} of \eqn{m} units per kept step, never
\eqn{n T}{n T} values per start. Each start's subset is its own search's:
where distinct subsets give the same distances (units repeating each other
exactly) they are listed apart, and merged into one group.

Subsets that share at least 90\% of their units, \eqn{|A \cap B| / |A \cup B| \ge 0.9}{|A n B| / |A u B| >= 0.9},
are one group. Subsets are taken in decreasing order of the number of starts
that reached them; each joins the first group whose founding subset it
overlaps so, or founds a new group. A group's units are those of its founding
subset, the subset of an actual search, so \code{fs_search(x, start = group)}
carries on that search. With \code{keep} sizes only subsets of the same size
are merged. \code{summary} lists every group (\code{print} the ten reached by
most starts): its name, the subset size \code{m} (that of the peak), its
\code{size}, the number of \code{starts} that reached it and, for peaks, the
\code{fall}. A group reached by one start only is rarely a cluster.
}
\value{
An object of class \code{"fs_random_starts"}: \code{nextDistance}, an
\eqn{(n - m_0) \times k}{(n - m0) x k} matrix with one column per start and
rows named by \eqn{m}; \code{starts}, the \eqn{k \times m_0}{k x m0} matrix
of starts (1-based); \code{m}, \code{n}, \code{p}, \code{m0}, \code{keep}.
Unless \code{keep = "none"}: \code{subsets}, a list of the distinct subsets
(\code{units}, sorted unit numbers), their sizes \code{m}, the \code{start}
(row of \code{starts}) first to reach each, and \code{of}, a
\eqn{k \times s}{k x s} matrix giving, for each start and kept step (for
peaks \eqn{s = 1}), the number of its subset in \code{units} (\code{NA}
without a peak); \code{groups}, the data frame of the groups described
above. For peaks also \code{peak} and \code{fall}, by start, and
\code{peak_from}. \code{engine}: \code{"exact"} or \code{"update"}, the
engine that ran.

\code{fs_groups} gives a named list of the groups' units (sorted 1-based unit
numbers), in the order of the table.

\code{as.data.frame} gives the series in long form: \code{start} (the
column of \code{nextDistance}), \code{m} and \code{nextDistance}.
}
\examples{
set.seed(1)
x <- rbind(matrix(rnorm(120), 60, 2), matrix(rnorm(80, 4), 40, 2))
rs <- fs_random_starts(x, k = 50, seed = 1)
rs
plot(rs)
plot(rs, ylim = c(0, 10))
head(as.data.frame(rs))
groups <- fs_groups(rs)
lengths(groups)
fs_search(x, start = groups[[1]])
}
\keyword{multivariate}
\keyword{cluster}
