\name{fs_search}
\alias{fs_search}
\alias{print.fs_search}
\alias{summary.fs_search}
\alias{print.summary.fs_search}
\alias{as.data.frame.fs_search}
\title{Forward search in multivariate data}
\description{
Runs the forward search: from a starting subset of \code{m0} units, at every
subset size \eqn{m = m_0, \dots, n}{m = m0, ..., n} the mean and covariance of
the subset are fitted, the Mahalanobis distance of every unit is computed,
and the \eqn{m + 1} units with the smallest distances form the next subset.
The statistics monitored along the way are returned for forward plots and
for outlier detection.
}
\usage{
fs_search(x, start = "auto", m0 = NULL, scaled = FALSE, monitor = NULL,
          seed = NULL, envelope = "auto", cores = NULL, na.action = na.fail,
          engine = c("auto", "exact", "update"))
\method{print}{fs_search}(x, ...)
\method{summary}{fs_search}(object, ...)
\method{as.data.frame}{fs_search}(x, row.names = NULL, optional = FALSE,
              what = c("boundary", "distances", "subsets"), m = NULL, ...)
}
\arguments{
\item{x}{a numeric matrix or data frame, units in rows and variables in
  columns, without infinite values, constant columns or collinear
  columns (see Details); row and column names are kept (unnamed columns are
  named \code{V1}, \code{V2}, \dots by their place), and rows without
  names are named by their numbers. Missing values (\code{NA} or
  \code{NaN}) are dealt with as \code{na.action} says.
  For \code{print} and \code{as.data.frame}, a result of \code{fs_search}.}
\item{start}{the starting subset: a vector of distinct 1-based unit numbers,
  or a method: \code{"boxplot"} (units inside the robust bivariate boxplots of
  every pair of variables, see \code{\link{fs_boxplot}}), \code{"mcd"} (the
  units closest to the minimum covariance determinant fit of
  \code{robustbase::covMcd}, fitted to the columns centred at their medians
  and divided by their standard deviations, which gives the same units
  wherever the data lie; an error names the other
  starts where that fit is singular, more than half of the units lying on a
  hyperplane, as with binary or rare indicator variables),
  \code{"random"}, or \code{"auto"}, the default: the boxplot start,
  unless its search has left the majority, in which case the MCD start.
  \code{"auto"} runs the search from the boxplot start and compares the
  covariance determinant of its subset of
  \eqn{h = \lfloor (n + p + 1) / 2 \rfloor}{h = floor((n + p + 1) / 2)}
  units with that of the raw MCD's subset of \eqn{h} units (the least
  determinant the MCD finds); where the ratio exceeds
  \eqn{\exp(\max(25 p / n, \log 1.3))}{exp(max(25 p / n, log(1.3)))} it
  runs the search from the MCD start instead, and the result is that of
  \code{start = "mcd"} with the same \code{seed}. A boxplot start on data of
  two groups can hold units of both, and its search then fits both and
  signals nothing (with 40\% of 100 units on 3 variables shifted by 4 in
  every coordinate, in about half of the samples); its subset at \eqn{h}
  then has a determinant several times the MCD's. The threshold lies above
  the largest ratio of 1000 samples of one normal group on each of sixteen
  (\eqn{n}, \eqn{p}) cells from (20, 5) to (5000, 3), on independent and
  on highly correlated variables (\code{bench/RULE.md}), so that on data of one group the
  result is practically always the boxplot start's; with 40\% shifted as
  above it switches in about a third of the samples, and the default
  declares nothing in a fifth of them (the boxplot start in more than
  half). Where
  the MCD finds no fit (as with binary variables), or the boxplot start
  holds more than \eqn{h} units, the boxplot start is kept. Print, summary
  and the outlier rule's trace say which start ran and the ratio;
  \code{start_choice} holds them. The check costs an MCD fit, about 2 s at
  \eqn{n = 10^6}{n = 10^6}, \eqn{p = 5}{p = 5} (of a default analysis of
  about 4 min), and a second search where it switches; it is made at
  every \eqn{n}.}
\item{m0}{the size of the start, between \eqn{p + 1} and \eqn{n}. By default
  what the method gives (under \code{"auto"}, the start that ran): the
  boxplot core, a tenth of the units for \code{"mcd"} (at least \eqn{p + 1}), \eqn{p + 1} for \code{"random"}, the
  length of \code{start} when units are given.}
\item{scaled}{if \code{TRUE}, distances are computed under the covariance
  scaled to determinant 1, \eqn{S / |S|^{1/p}}{S / det(S)^(1/p)}.}
\item{monitor}{the statistics to keep, a subset of \code{\link{fs_monitor}()}. By
  default all of them while \eqn{n (n - m_0 + 1) \le 10^6}{n (n - m0 + 1) <= 1e6}
  (up to about \eqn{n = 1000}); beyond that the two \eqn{n \times T}{n x T}
  statistics, \code{"distances"} and \code{"membership"}, are left out, with a
  message, and \code{print} says so. They take 12 bytes a unit and step in the
  result, and about three times as much while the search runs (the native
  arrays, the copies \code{.C} returns and their shaping into matrices). The plot of the distances searches again
  with them while \eqn{n T \le 4 \times 10^6}{n T <= 4e6}. Where
  \code{"minOutside"} is monitored, so are \code{"means"},
  \code{"covariances"} and \code{"nextDistance"}, which the outlier rule reads
  to recompute the subset at the signal without a second search.
  A monitored array longer than \eqn{2^{31} - 1}{2^31 - 1} values, the most
  that native code can take (\code{"distances"} or \code{"membership"} once
  \eqn{n T > 2^{31} - 1}{n T > 2^31 - 1}, from about \eqn{n = 46341}{n = 46341}
  with a small \eqn{m_0}{m0}; \code{"covariances"} once
  \eqn{T p (p + 1) / 2}{T p (p + 1) / 2} is), is refused with what it would take,
  before the search, and before the start is chosen when its size is known.}
\item{envelope}{the bands of the outlier rule, as in \code{\link{fs_outliers}};
  not used with \code{scaled = TRUE}, whose distances the rule does not read.}
\item{cores}{the forked processes that run the outlier rule's simulated
  searches (for \eqn{n \le 200}{n <= 200}, see \code{\link{fs_outliers}}).
  By default (\code{NULL}) the workers of the plan of \code{future::plan()}
  when one other than sequential is set and \pkg{future} is installed,
  else as many processes as the option \code{forwardsearch.cores} says, by
  default 8 or the CPUs this process may run on, if fewer (1 on Windows;
  see \code{\link{fs_outliers}}). The result
  does not depend on it.}
\item{seed}{an integer seed for \code{start = "random"} and for the random subsets of
  \code{start = "mcd"} and of the MCD fit of \code{"auto"} (which, without it, uses a fixed internal seed, so it is
  repeatable either way); the caller's random
  number stream is left as it was.}
\item{na.action}{what to do with rows holding missing values:
  \code{\link[stats]{na.fail}} (the default) refuses them, saying how many
  and which; \code{\link[stats]{na.omit}} leaves them out with a message
  saying how many and which, searches the other rows and keeps the rows
  left out in \code{na.action} of the result (see Value). The functions or
  their names are taken.}
\item{engine}{the engine that runs the search. \code{"exact"} fits every
  subset afresh (the mean, the QR factors of the centred subset, every unit's
  distance) and its results are fixed to the last bit. \code{"update"}
  carries the fit from step to step by one rank-one change for every unit
  that enters or leaves, and computes afresh at each step only the units
  whose distance could have reached the subset's boundary (each change bounds
  how far any distance can move), with a fresh fit of all units only where
  the rounding of the carried fit asks for one: its cost grows about as
  \eqn{n \log n}{n log n} rather than \eqn{n^2}{n^2}. Its subsets are
  those of the exact engine at every step (each step's boundary is checked
  against a bound on both engines' rounding, and a step the bound does not
  decide, such as a tie, a duplicate or a singular fit at the boundary, is
  computed as the exact engine computes it), and its distances and other
  statistics agree with the exact engine's to 1e-10 relative, not to the
  bit. Where a step the bound does not decide follows steps of the
  updating engine, the exact engine's order of the subset is its sort of
  the last step's distances, which the updating engine knows to its bound:
  where that bound leaves the order open (near ties between distinct rows)
  the steps since the last exact one are replayed as the exact engine runs
  them. That costs \eqn{n} a step, and the engine spends at most
  \eqn{2 \times 10^8}{2e8} such cells in a search; past them (in practice
  only from some \eqn{10^5}{1e5} units on, where the exact engine's own
  worst-case rounding, growing with \eqn{m}, exceeds the gaps between
  distances at the boundary at a few steps) such a step is chosen by the
  updating engine's distances, and \code{print} says at how many steps.
  \code{"auto"} (the default) runs the exact engine up to
  \eqn{n = 2000}{n = 2000} and the updating engine above. \code{print} says
  which ran, and the result keeps it as \code{engine}.}
\item{object}{a result of \code{fs_search}.}
\item{what}{for \code{as.data.frame}: \code{"boundary"} (the boundary
  series by \eqn{m}), \code{"distances"} (every distance, in long form) or
  \code{"subsets"} (the units of the subsets of sizes \code{m}, in long form).}
\item{m}{for \code{as.data.frame} with \code{what = "subsets"}: the subset
  sizes. By default every size up to \eqn{n = 5000}{n = 5000}; above it
  the first and last, every multiple of 100 and the five sizes either side
  of the outlier signal.}
\item{row.names, optional, ...}{passed on or ignored.}
}
\details{
The distance of unit \eqn{i} at subset size \eqn{m} is
\eqn{\sqrt{(x_i - \bar x_m)^T S_m^{-1} (x_i - \bar x_m)}}{sqrt((x_i - xbar_m)' S_m^-1 (x_i - xbar_m))},
with \eqn{S_m} the covariance of the subset with divisor \eqn{m - 1}. The
computation is native code: one QR factorisation of the centred subset, one
triangular solve of all units and a sort per step. Subset means are formed
by pairwise summation in subset order (the order of the distances at the
step before), and the library is compiled without fused multiply-add, so
with a given BLAS and LAPACK, run with a given number of threads, the
results are reproducible to the last bit from run to run. The number of
OpenBLAS threads is not part of that: OpenBLAS splits a large product or
factorisation between its threads in pieces that depend on their number,
so the last bits of some distances, determinants and covariances change
with it (in a search of 300 units on 10 variables, 486 of its 87 000
distances between 1 and 4 threads). The subsets, and so the declared
outliers, stay the same unless a distance at the subset's boundary is tied
up to rounding, as under another library (below); for results identical
to the last bit across machines and runs, fix the thread count (as
\env{OPENBLAS_NUM_THREADS=1}) or use the reference BLAS.

The factorisation, the solve and the products are those of the BLAS and
LAPACK that R uses (the reference libraries, OpenBLAS, \dots). Another
library computes them in another order, so the last bits differ, and
OpenBLAS chooses its kernels by the processor, so its last bits may differ
between machines too. Distances, determinants and covariances (element
\eqn{(i, j)} relative to \eqn{\sqrt{s_{ii} s_{jj}}}{sqrt(s_ii s_jj)}) then
agree with those of the reference BLAS to about \eqn{10^{-14}} relative for
a well-conditioned subset; the agreement worsens with the condition number
of the subset's covariance, and on a singular or nearly singular subset
the distances are rounding noise. The subsets are the same unless at some
step two distances at the subset's boundary are equal up to rounding: the
library's rounding decides which unit joins, and the searches go on from
different subsets. Such a tie is exact at the first step from a start of
\eqn{p + 1} units, since every unit of a fit on \eqn{m = p + 1} units lies at
distance \eqn{(m - 1) / \sqrt{m}}{(m - 1) / sqrt(m)}: when between 2 and
\eqn{p + 1} units outside the start are closer, which of the start's units
stay is decided by rounding. So a search from \eqn{p + 1} units (the default
of \code{start = "random"} and of \code{\link{fs_random_starts}}) may follow
another path under another library, equally a forward search of the data;
larger starts do not meet this tie. The \code{"boxplot"} and \code{"mcd"}
starts rank units by distances computed through the same libraries, and a
tie in that ranking is decided by rounding alike. Where the subsets agree,
the declared outliers do too, unless a minimum distance lies within
rounding of an envelope; the means are identical unless two units of a
subset had distances equal up to rounding at the step before, which can
swap their places in the subset's order and change the means' last bits.

Rank deficiency: data whose centred columns, each scaled to unit length,
have a smallest singular value at most \eqn{10^{-7}}{1e-7} times the largest
(the rank tolerance of \code{qr} in \code{lm}; the covariance then has a
condition number of \eqn{10^{14}}{1e14} or more) is refused, naming the
columns of the dependence: every subset's fit would be singular up to
rounding. Drop or combine those columns.

Singular fits: a subset can be singular where the data are not, for
instance when a binary or rare indicator is constant in it. A step's fit is
taken as singular when its distances are not finite, when a column is
constant in the subset (standard deviation at most \eqn{2^{-44}}{2^-44},
about \eqn{5.7 \times 10^{-14}}{5.7e-14}, times the absolute subset mean,
eight times the largest rounding of the mean of equal values; a column
spread over more than that carries data) or when the subset's correlation matrix has a ratio of
smallest to largest eigenvalue at most \eqn{10^{-14}}{1e-14} (the subset's
centred, scaled data rank deficient to \eqn{10^{-7}}{1e-7}). Such steps have
no distances: \code{distances} and the boundary series are \code{NA} there,
they give no outlier signal, and a warning, \code{print} and \code{summary}
name them with the columns constant in the subset; the determinants, means,
covariances and membership are kept. The search computes the means,
covariances and determinants for this whether or not they are monitored.

Memory: with \eqn{T = n - m_0 + 1}{T = n - m0 + 1} steps, the distances take
\eqn{8 n T} bytes, the membership \eqn{4 n T} bytes in native form (and as
many again while being shaped for R), the covariances \eqn{8 p^2 T} bytes and
the other series \eqn{8 T} bytes each. A search of 20000 units on 5
variables with the default monitors needs a few megabytes of results and
about 2 MB of workspace. Above \eqn{n T = 10^6}{n T = 1e6} cells the default
monitors keep the boundary series, means, covariances and determinants of
every step, and neither the distances nor the membership of the units (about
\eqn{8 T (p (p + 3) / 2 + 5)}{8 T (p (p + 3) / 2 + 5)} bytes: 160 MB at
\eqn{n = 10^6}{n = 1e6}, \eqn{p = 5}{p = 5}); a default analysis of
\eqn{10^6}{1e6} units on 5 variables takes some minutes. Large searches can
be interrupted (Ctrl-C stops the updating engine within a step), and with
\code{options(forwardsearch.progress = TRUE)}, the default in interactive
sessions, the updating engine reports on the console, after two seconds and
at most once a second, the step it has reached and the time left. The data
may hold at most \eqn{2^{31} - 1}{2^31 - 1} values (\eqn{n p}{n p}).
}
\section{Extreme magnitudes}{
Data far from 1, or whose spread is tiny against their level, are searched
on a safe scale and reported on theirs.

A column is first shifted by its lower median \eqn{c} (a value of the
column) when the lower median of its nonzero deviations \eqn{|x - c|} is at
most \eqn{2^{-26}}{2^-26} times \eqn{|c|}: a column such as \code{x + 1e12}
or \code{1 + 1e-12 * z}. The bulk of such a column lies within a factor 2
of \eqn{c}, where the subtraction is exact, so the shifted data are the
data translated, and the subset means no longer round away the spread;
distances, covariances and determinants do not depend on a translation, and
the means are shifted back.

Then let \eqn{M} be a column's largest magnitude and \eqn{R} the lower
median of its nonzero magnitudes. A column is on a safe scale when \eqn{M}
is 0, or \eqn{M \le 2^{400}}{M <= 2^400} and \eqn{R \ge 2^{-400}}{R >= 2^-400}
(about \eqn{2.6 \times 10^{120}}{2.6e120} and \eqn{4 \times 10^{-121}}{4e-121}):
centred values are then at most \eqn{2M}, so sums of squares and cross
products of up to \eqn{2^{31}}{2^31} of them do not overflow, and those of
the bulk of the column, down to \eqn{2^{-53}}{2^-53} of its spread, do not
underflow. Data with every column on a safe scale and none shifted are used
exactly as given. Otherwise every column is multiplied by a power of two
\eqn{2^{e_j}}{2^e[j]}, which is exact, chosen for the bulk of the column:
it brings \eqn{R} into \eqn{[1, 2)} unless that puts \eqn{M} at
\eqn{2^{400}}{2^400} or beyond, and then \eqn{M} just below it, but never
\eqn{R} below \eqn{2^{-200}}{2^-200}. A single value far beyond the rest
(\code{1e308} among values near 1) so leaves the search of the others as it
was; its own distance, where its square passes the range of doubles, is
\code{Inf} (such a step is not taken as singular). The start and the
search run on the rescaled data, and so do every fit, distance, subset and
plot rebuilt after the search (\code{\link{fs_fit}},
\code{as.data.frame}, \code{\link{fs_brush}}).

The results are on the user's scale: means are multiplied back by
\eqn{2^{-e_j}}{2^-e[j]}, covariances by \eqn{2^{-e_i - e_j}}{2^-(e[i] + e[j])} and
determinants by \eqn{2^{-2 \sum e_j}}{2^(-2 sum(e))}, each rounded once,
so that values beyond the range of doubles are \code{Inf} or 0, their value
in double precision. (Within the safe range the determinant is formed as
\eqn{|R|^2 / (m - 1)^p}{det(R)^2 / (m - 1)^p} from the QR factor \eqn{R},
which overflows \eqn{(m-1)^p} earlier than \eqn{|S|}{det(S)} itself.)
Distances do not depend on the unit of measurement and are reported as
computed; with R's reference BLAS and LAPACK they are bit for bit those of
the data scaled by any powers of two column by column (checked with random
exponents up to \eqn{\pm 400}{+-400}), with other libraries equal to rounding.
Scaled distances (\code{scaled = TRUE}) are the distances times
\eqn{|S|^{1/(2p)}}{det(S)^(1/(2p))} and so carry the geometric mean of the
columns' units: they are multiplied back by \eqn{2^{-\sum e_j / p}}{2^(-sum(e) / p)},
one rounding more than the search formed. They are formed from
\eqn{|R|}{det(R)}, which on the safe range may still overflow when many
variables are large.
}
\value{
An object of class \code{"fs_search"}, a list with \code{m} (the subset
sizes), \code{m0}, \code{n}, \code{p}, \code{start} (1-based units),
\code{start_method} (the start that ran: \code{"boxplot"} or \code{"mcd"}
under \code{"auto"}), \code{start_choice} (under \code{"auto"}: the log
ratio of the determinants \code{log_ratio} at the subset size \code{m},
the \code{threshold} of the ratio and whether it \code{switched}; NULL
otherwise), \code{start_size} (\code{"rule"} where the start rule
chose \code{m0}, \code{"given"} where the caller did, through \code{m0} or
the units of \code{start}; the outlier rule's simulated searches follow it),
\code{distances} (\eqn{n \times T}{n x T}, columns named
by \eqn{m}), \code{means} (\eqn{T \times p}{T x p}), \code{covariances}
(\eqn{p \times p \times T}{p x p x T}), \code{determinants},
\code{membership} (logical \eqn{n \times T}{n x T}), \code{joined} (the subset
size at which each unit last entered the subset), the boundary series
\code{maxInside} (largest distance inside the subset), \code{mthDistance}
(\eqn{m}-th smallest distance), \code{minOutside} (smallest distance
outside) and \code{nextDistance} (\eqn{(m+1)}-th smallest), the latter two for
\eqn{m < n}; \code{final_order} (units by distance in the fit on all units),
\code{singular} (\code{NULL}, or a data frame of the subset sizes \code{m}
of the singular steps and, in \code{constant}, the columns constant in each
subset, \code{""} where the columns are collinear in it),
\code{unjudged} (\code{NULL}, or a data frame of the units that entered the
subset at a step leaving a run of singular fits, chosen by the distances of
a singular fit: \code{unit}, the subset size \code{m} at which it entered
and the size \code{left} at which it next left, \code{NA} for never; not
formed where the membership was not monitored and \eqn{n T > 4 \times 10^6}{n T > 4e6}),
\code{ties} (\code{NULL} when no two rows of the data are identical, else,
for each unit, the first unit whose row is identical to its own),
\code{engine} (\code{"exact"} or \code{"update"}, the engine that ran),
\code{moves} (updating engine: a data frame of every unit that entered,
\code{entered = TRUE}, or left the subset, with the subset size \code{m}
at which it did; 4 bytes a change, from which the subset of any step is
rebuilt, as \code{as.data.frame(what = "subsets")} does),
\code{engine_counts} (updating engine: steps computed exactly, fresh fits,
rank-one changes, distances computed afresh, steps replayed, and steps
chosen by its own distances past the budget of exact computation),
\code{outliers} (the result of \code{\link{fs_outliers}} with its defaults,
when \code{"minOutside"} is monitored and either \code{"membership"} is
or \eqn{n \le 5000}{n <= 5000}), \code{data}, \code{na.action}
(\code{NULL}, or the rows left out for missing values, as
\code{stats::na.omit} gives them: their numbers in \code{x}, named by row,
of class \code{"omit"}) and \code{call}. Everything but \code{na.action}
and the outlier rule's \code{units}, \code{outlying} and \code{rows}
(see \code{\link{fs_outliers}}) is of the \eqn{n} units searched, numbered
1 to \eqn{n} among them: where rows were left out, a unit's number differs
from its row number in \code{x}, but its name (by default that row number)
does not. \code{print} says which rows were left out.
Statistics that were not monitored are \code{NULL}. The numbers of the
exact engine are exact to the last bit for the BLAS and LAPACK that R uses; what holds
under another library is said in Details.

\code{as.data.frame} gives, with \code{what = "boundary"} (the default), the
four boundary series by \eqn{m}; with \code{what = "distances"}, the
distance of every unit at every step in long form, columns \code{unit}
(1-based), \code{name} (the row name), \code{m} and \code{distance}
(searching again for the distances when they were not monitored, as the
distance plot does); with \code{what = "subsets"}, columns \code{m},
\code{unit} and \code{name} of the units of each subset of size \code{m}
(from the membership, else from \code{moves}, else from a search again).

\code{summary} shows the boundary series at the eight steps from three
before the signal of the outlier rule, or at the last eight steps when there
is no signal, with the ten units that joined the subset last.
}
\references{
Atkinson, A. C., Riani, M. and Cerioli, A. (2004) \emph{Exploring
Multivariate Data with the Forward Search}. Springer.
}
\seealso{\code{\link{fs_monitor}}, \code{\link{plot.fs_search}}, \code{\link{fs_outliers}},
  \code{\link{fs_envelope}}, \code{\link{fs_random_starts}}}
\examples{
fit <- fs_search(stackloss)
fit
summary(fit)
head(as.data.frame(fit))
head(as.data.frame(fit, what = "distances"))
head(as.data.frame(fit, what = "subsets", m = fit$n - 1))
fs_search(iris[1:50, 1:4], start = "random", seed = 1)
# 40 of 100 units shifted: the boxplot start's search fits both groups,
# and the default runs the search from the MCD start instead
set.seed(1)
x <- matrix(rnorm(300), 100)
x[61:100, ] <- x[61:100, ] + 4
fs_search(x, start = "boxplot", envelope = "exact")$outliers$units
mixed <- fs_search(x, envelope = "exact")
mixed$start_choice
mixed$outliers$units
# rows with missing values left out, and said so
air <- fs_search(airquality[, 1:4], na.action = na.omit)
air$na.action
}
\keyword{multivariate}
\keyword{robust}
