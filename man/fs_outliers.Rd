\name{fs_outliers}
\alias{fs_outliers}
\alias{print.fs_outliers}
\alias{as.data.frame.fs_outliers}
\alias{summary.fs_outliers}
\alias{plot.fs_outliers}
\title{Outliers found by the forward search}
\description{
Declares the outlying units of a forward search from its minimum distance
outside the subset, by the two-stage rule of Riani, Atkinson and Cerioli (2009),
followed by a final test of every unit against the clean fit (Cerioli 2010).
}
\usage{
fs_outliers(fit, alpha = 0.01, envelope = "auto", nsim = NULL, cores = NULL,
            cluster = NULL)
\method{print}{fs_outliers}(x, header = TRUE, notes = header, details = header, ...)
\method{summary}{fs_outliers}(object, ...)
\method{plot}{fs_outliers}(x, main = "Resuperimposed envelopes", ylim = NULL, ...)
\method{as.data.frame}{fs_outliers}(x, row.names = NULL, optional = FALSE, ...)
}
\arguments{
\item{fit}{a result of \code{\link{fs_search}} that monitors \code{"minOutside"}.}
\item{alpha}{the level of the confirmation band and of the last-step bound.}
\item{envelope}{the bands read: \code{"auto"} (simulated for \eqn{n \le 200}{n <= 200}
  and \eqn{\alpha \ge 0.001}{alpha >= 0.001}, or with \code{nsim} given, the closed form
  otherwise), \code{"exact"} (closed form), \code{"simulation"}
  (searches of standard normal samples from the fit's start rule and size), or
  an \code{\link{fs_envelope}} for the fit's \eqn{n}, \eqn{p} and \eqn{m_0}{m0}
  holding the levels 0.999, 0.9999, 0.99999 and \eqn{1 - \alpha}{1 - alpha}.}
\item{nsim}{the number of simulated searches, at least 100; \code{NULL} (the
  default) for as many as keep the error of the rule's size within a quarter
  of \code{alpha}: the smallest multiple of 100, and at least 1000, with
  \eqn{(\alpha (1 - \alpha) / n_{sim})^{1/2} \le \alpha / 4}{(alpha (1 - alpha) / nsim)^(1/2) <= alpha / 4},
  1600 for \eqn{\alpha}{alpha} = 1\% (what \code{fs_search} uses), 16000 for
  0.1\% (see Details). Simulated searches resolve \code{alpha} when at least
  ten of them lie beyond the factor of the bands, \eqn{\alpha n_{sim} \ge 10}{alpha nsim >= 10};
  where they do not, or where no simulated search is declared at any
  factor, the rule reads the closed form (with a warning where
  \code{envelope = "simulation"} was asked for) and its trace says why.}
\item{cores, cluster}{where the simulated searches run: \code{cores} forked
  processes, a cluster of \code{parallel::makeCluster()}, or \code{"future"}
  for the plan of \code{future::plan()} (needs \pkg{future}). With
  neither (the default), the plan of \code{future::plan()} when one other
  than sequential is set and \pkg{future} is installed, else as many
  forked processes as the option \code{forwardsearch.cores} says, by default
  8 or the CPUs this process may run on, if fewer
  (\code{parallelly::availableCores()} where \pkg{parallelly} is installed,
  else \code{parallel::detectCores()} within the affinity mask) (1 on
  Windows, which cannot fork,
  and at most 2 where \code{_R_CHECK_LIMIT_CORES_} is set, as by
  \code{R CMD check --as-cran}).
  The result is the same on every back end and for any number of cores.}
\item{x, object}{an \code{"fs_outliers"} object.}
\item{row.names, optional}{for \code{as.data.frame}: passed on or ignored.}
\item{header, notes, details}{what \code{print} shows: the heading, the
  singular steps and the rows left out for missing values, the table of
  steps beyond each band. The notes of the result (see Doubts) are always
  shown.}
\item{main, ylim, ...}{title and y range of the plot (by default cut to the
  data, see Trace); further graphical arguments.}
}
\details{
\emph{Bands.} With \code{envelope = "auto"} the rule reads envelopes simulated
from \code{nsim} searches of standard normal samples of the same \eqn{n} and
\eqn{p}, from the same start rule and start size as the fit (a given start is
simulated as a random start of its size; under \code{fs_search}'s default
\code{start = "auto"}, the start that ran, boxplot or MCD), for \eqn{n \le 200}{n <= 200}: there the
closed form misses the size badly (outliers declared in 6.7\% of outlier-free
samples at \eqn{n = 20, p = 5} with the boxplot start, 12.4\% with the MCD
start, for a nominal 1\%). Above, the closed form. Simulated bands are empirical
quantiles where at least ten simulated values lie beyond them, above that a
Pareto tail fitted to the values above the 98\% quantile; the signal bands
are multiplied by one factor \eqn{k}, the smallest under which the whole rule
declares outliers in at most a share \eqn{\alpha}{alpha} of the simulated
searches, each read against bands that it took no part in: the searches are
split into ten folds, and those of each fold are read against the bands of
the other nine. Read against bands fitted on themselves, the searches would
meet fewer exceedances than fresh samples do, and the rule would declare
outliers in more than a share \eqn{\alpha}{alpha} of outlier-free samples.
The final bands are those of all the searches.

Even so, the size on fresh samples errs by about
\eqn{(\alpha (1 - \alpha) / n_{sim})^{1/2}}{(alpha (1 - alpha) / nsim)^(1/2)},
the standard error of a share \eqn{\alpha}{alpha} among \code{nsim}
searches, as the share of fresh values beyond an empirical quantile does:
0.31\% at 1000 searches and 0.16\% at 4000 for \eqn{\alpha}{alpha} = 1\%.
So by default \code{nsim} is the smallest multiple of 100, and at least
1000, that keeps this error within \eqn{\alpha / 4}{alpha / 4}, so that the
size lies within \eqn{\alpha / 2}{alpha / 2} of \eqn{\alpha}{alpha} about 95
times in 100, that is
\eqn{n_{sim} \ge 16 (1 - \alpha) / \alpha}{nsim >= 16 (1 - alpha) / alpha}:
1600 for \eqn{\alpha}{alpha} = 1\% (an error of 0.25\%), 8000 for 0.2\%,
16000 for 0.1\% (0.025\%), 1000 for 6\% and larger levels. With a third of
\eqn{\alpha}{alpha} (1000 searches at 1\%) four of sixteen cells measured
on 2000 fresh samples each lay outside 0.5\% - 1.5\%. The number depends on
\eqn{\alpha}{alpha} only, not on the machine, so the bands are the same
everywhere; a larger \code{nsim} buys a smaller error at a proportional cost.
The first analysis of a given \eqn{n} and \eqn{p} says what the simulation
will take when that is more than 10 seconds. The simulation runs on several
cores by default (see \code{cores}); each search is drawn under its own
seed, derived from the key below, so the bands are the same on any back
end, for any number of cores, in every session, and the caller's random
number stream is untouched.

\emph{Engine.} The simulated searches run on the engine that ran the fit
(its \code{engine}, see \code{\link{fs_search}}): under \code{"auto"} the
exact engine up to \eqn{n = 2000}{n = 2000}, so wherever the rule simulates
by default. The updating engine searches the same samples; its simulated
distances agree with the exact engine's to \eqn{10^{-10}}{1e-10} relative,
not to the bit, so its searches are kept apart from the exact engine's in
both caches, and neither engine is ever given the other's. The trace
(\code{engine}) and \code{print} say which ran.

\emph{Cache.} The simulated searches are kept for the session, keyed by
\eqn{n}, \eqn{p}, the start rule and size, \code{nsim} and the engine, and on disk,
so that later sessions read them instead of simulating them again: in
\code{tools::R_user_dir("forwardsearch", "cache")} (a directory of the
session's \code{tempdir()} while \code{R CMD check} runs), one file per key
and package version. A file is plain binary data
(a header naming the key, the package version and the dimensions, the
distances, and a checksum of them); it is read only when its size, header
and checksum are exactly those expected and every value is a distance or
\code{NA}, and never evaluated. Any other file under its name (damaged,
truncated, of another key or version, or not written by this package) is
removed and the searches are simulated again. A file is written under a
temporary name and then renamed, so no reader meets one half written. The
files take at most 256 MB together (\eqn{2^{28}}{2^28} bytes; the option
\code{forwardsearch.cache_bytes} sets another bound, in bytes): before a
write would exceed it, the least recently used files are removed. At
\eqn{n = 200}{n = 200} a file of 1000 searches takes 1.6 MB. The factor
\eqn{k} calibrated on the searches, for each \code{alpha} and \eqn{m_0}{m0}
read, is kept beside them in a file of its own, in the same form.
\code{options(forwardsearch.cache = FALSE)} keeps the searches for the
session only; \code{\link{fs_cache_clear}()} removes the files.

\emph{Signal.} The minimum distance outside the subset, \eqn{d(m)}, is read
from the first calibrated step: for simulated bands the first step that 99\%
of the simulated searches reach (at least \eqn{m_0}{m0}), so that signals of
outliers entering early are kept; for the closed form from the half-sample
size \eqn{h = \lceil (n + p + 1)/2 \rceil}{h = ceiling((n + p + 1)/2)}, as
earlier its approximations fail (a signal at about \eqn{m = 15, \dots, 40} in
four of ten outlier-free samples of 100 units on 5 variables). The final part of the search starts at
\eqn{m^* = n - 13 (n/200)^{1/2}}{m* = n - 13 sqrt(n / 200)}. A signal is a
value above the 99.999\% envelope anywhere; in the central part three
consecutive values above 99.99\%; in the final part two consecutive values
above 99.9\% or one above 99.99\%; \eqn{d(n - 2)} above 99.9\%; or
\eqn{d(n - 1)} above the \eqn{1 - \alpha}{1 - alpha} envelope, there a
Bonferroni bound.

\emph{Confirmation.} After a signal at \eqn{m^\dagger}{m'}, envelopes are
computed afresh for sample sizes \eqn{n^* = m^\dagger - 1, m^\dagger, \dots}{n* = m' - 1, m', ...}
and the search is read against each; the first \eqn{n^*}{n*} for which one of
the last three values \eqn{d(n^* - 3), d(n^* - 2), d(n^* - 1)}{d(n* - 3), d(n* - 2), d(n* - 1)}
leaves the \eqn{1 - \alpha}{1 - alpha} envelope gives \eqn{n^* - 1}{n* - 1}
homogeneous units, those of the subset of that size; the others are
outlying. Below the half-sample size \eqn{h = \lceil (n + p + 1) / 2 \rceil}{h = ceiling((n + p + 1) / 2)},
where a confirmation would declare most of the units, it needs stronger
evidence: \eqn{d(n^* - 1)}{d(n* - 1)} alone is read, against the
\eqn{1 - \alpha / 100}{1 - alpha / 100} envelope. There the closed form falls short of
simulated envelopes two and three steps before its end (at \eqn{n^* = 23, p = 8}{n* = 23, p = 8}
the 99.99\% envelope at \eqn{m = n^* - 3}{m = n* - 3} is 9.4 against 12.5 from 20000
simulated searches) but not at its last step, and one early spike of a
search from \eqn{p + 1} units, a false alarm, confirmed itself and declared
most of an outlier-free sample. A signal that no \eqn{n^* \le n}{n* <= n} confirms declares
no unit by itself (the final test may).
With simulated bands the envelope for \eqn{n^*}{n*} is the closed form times
the ratio of the simulated to the closed-form \eqn{1 - \alpha}{1 - alpha} band for
\eqn{n} at the same distance from the end of the search.

\emph{Final test.} After a signal at \eqn{m^\dagger}{m'}, confirmed or not,
every unit is tested against a fit of the clean part of the search. The
clean subset is that of size
\eqn{m_c = \min(n^* - 1, \max(m^\dagger, h))}{mc = min(n* - 1, max(m', h))}, with
\eqn{h = \lceil (n + p + 1) / 2 \rceil}{h = ceiling((n + p + 1) / 2)} the half
sample (\eqn{\max(m^\dagger, h)}{max(m', h)} where no \eqn{n^*}{n*} confirmed the
signal): the units before the signal, or the homogeneous part if smaller,
but at least half the sample unless the homogeneous part is smaller (after
a false alarm of the early steps in clean data, the fit of a few units would
give cut-offs that declare most of the sample). Its squared
distances, from its mean and covariance multiplied by the consistency factor
of trimming \eqn{m_c}{mc} of \eqn{n} normal units,
\eqn{(n / m_c) P(\chi^2_{p+2} \le \chi^2_{p, m_c/n})}{(n / mc) P(chi2_{p+2} <= chi2_{p, mc/n})},
as the closed-form envelopes have it, keep the units below the 97.5\%
point of the scaled \eqn{F} of a unit outside \eqn{m_c}{mc} normal units,
\eqn{(m_c^2 - 1) p / (m_c (m_c - p)) F_{p, m_c - p}}{(mc^2 - 1) p / (mc (mc - p)) F(p, mc - p)}.
From the mean and covariance (divisor \eqn{w - 1}) of the \eqn{w} kept
units every unit is tested at the Sidak level
\eqn{1 - (1 - \alpha)^{1/n}}{1 - (1 - alpha)^(1/n)}, so that in clean data
the \eqn{n} tests together declare some unit with probability about
\eqn{\alpha}{alpha}: a kept unit, part of the estimate, against
\eqn{(w - 1)^2 / w \, \mathrm{Beta}(p/2, (w - p - 1)/2)}{(w - 1)^2 / w Beta(p/2, (w - p - 1)/2)}
(Wilks 1963), a unit left out, independent of it, against
\eqn{(w^2 - 1) p / (w (w - p)) F_{p, w - p}}{(w^2 - 1) p / (w (w - p)) F(p, w - p)}
(Hotelling's \eqn{T^2}{T2}), as Cerioli (2010) tests every unit against the
reweighted MCD. The units it declares are outlying beside those outside
the homogeneous part. No signal, no test; nor where a fit is singular, at
most \eqn{p + 1} units are kept, or the test would declare more than
\eqn{n - h}{n - h} units.

\emph{Departures from Riani, Atkinson and Cerioli (2009).} Their rule
declares exactly the units outside the homogeneous part, and nothing after
an unconfirmed signal. With weak, diffuse contamination (5\% of 500 units
on 5 variables shifted by 2 in every coordinate) the outliers enter the
subset one by one before \eqn{d(m)}{d(m)} rises above the envelopes, so
the search signals in almost every sample but superimposition stops late,
with outliers inside the homogeneous part, or never (in about a quarter of
such samples): the two stages found a share 0.14 of the outliers where the
reweighted MCD with Sidak cut-offs finds 0.25; with the final test the rule
finds 0.27. At \eqn{n = 100000}{n = 100000}, \eqn{p = 5}{p = 5} with 5\% of
the units shifted by 3, the search signals at about \eqn{m = 56000} and
superimposition stops a few units before \eqn{n}: the two stages declared
24 of the 5000 shifted units, with the final test 3935, more than the same Sidak
test from the fit of the true good part (3710). The final test starts
from the subset before the signal, larger and cleaner than the MCD's half,
and adds outliers only after a signal: in outlier-free samples a signal
that validation does not confirm is rare, and the size is that of the two
stages within one sample in a thousand on the sixteen cells of \code{bench/POWER.md}. Units are not
tested against the fit of the clean subset itself: outside it lie the
outliers and a tail of good units, so it trims the good part less than the
consistency factor for trimming \eqn{m_c}{mc} of \eqn{n} assumes; that
factor would shrink the outliers' distances too (a share 0.21 found in the
example above), and without it the trimmed fit declares good units too
often. The reweighted fit keeps nearly every good unit, as the Beta and
\eqn{F} laws assume. The reweighting level 97.5\% is that of the
reweighted MCD (Hardin and Rocke 2005); \code{bench/final-variants.R}
compares these forms, \code{bench/power.R}, \code{bench/power-large.R}
and \code{bench/mcd-size.R} measure power and size (\code{bench/POWER.md},
\code{bench/RULE.md}).

Scaled distances (\code{scaled = TRUE}) change with the scale of the data, so
no envelope holds for them: the rule refuses them, and \code{fs_search} does
not apply it.

\emph{Trace.} The result keeps how the rule decided: the bands read and the
first step read, the condition that gave the signal and the levels exceeded
there, the \eqn{n^*}{n*} at which superimposition stopped and the value that
left its envelope, the final test (\code{trace$final}: the clean subset
size \code{m}, the units \code{kept}, the Sidak \code{level}, the
\code{cutoffs} of the distances, \code{inside} for kept units and
\code{outside} for the others, the \code{units} it declares and those of
them \code{added} to the units outside the homogeneous part), and the number of steps beyond each band (1\% below;
99\%, 99.9\%, 99.99\%, 99.999\% above). Every view counts and draws the
bands as the rule read them: simulated signal bands (99.9\%, 99.99\%,
99.999\%) times the factor \eqn{k}, the 1\% and 99\% bands as simulated;
the table's column \code{band} says which (\code{"simulated x 1.02"},
\code{"simulated"}, \code{"closed form"}, \code{"given"}), so that the
levels listed at the signal are those its condition read. \code{print} and
\code{summary} show it; \code{plot} draws \eqn{d(m)} against the bands for
\eqn{n} as read (its legend says whence) and the \eqn{1 - \alpha}{1 - alpha}
envelopes of the successive \eqn{n^*}{n*}, each named in the legend (of
more than ten, the first, the last two and evenly spaced ones between, the
legend saying how many were tried), the value that left the last envelope
circled and the first step read marked. Its y axis holds the data and the
bands over the later half of the steps read, and a note says where it cuts
a band.

Steps whose subset fit is singular (see \code{\link{fs_search}}) have no
distance and take no part in either stage; \code{print} names them. A unit
that enters the subset at the step leaving a run of singular fits was chosen
by a fit without distances, so no minimum distance judged it: where such a
unit is in the homogeneous part (it entered at a step the rule reads, and
stayed), the result names it in \code{unjudged} and \code{print} says so.
Identical rows have identical distances, and the subset's size can still
split them: where the verdict declares some of a group of identical rows
outlying and not the others, the result names the group in
\code{split_ties} and \code{print} says so.

The outlying units outside the homogeneous part are those outside the subset
of the homogeneous size \eqn{h}, read from the search's membership when it was monitored. Otherwise
the subset is recomputed from the mean and covariance the search monitored at
size \eqn{h - 1}: it holds the \eqn{h} units nearest to that fit. This is
the engine's subset exactly wherever that covariance is well conditioned
(reciprocal condition at least \eqn{10^{-6}}) and the \eqn{h}-th and
\eqn{(h + 1)}-th recomputed distances differ by more than \eqn{10^{-6}}
relative, far beyond the rounding of the recomputation; where they do not
(ties, as in integer data) or those statistics were not monitored, the search
is run again from the same start with the membership. \code{\link{fs_search}}
applies the rule at every \eqn{n} whenever it monitors \code{"minOutside"}.

The size in outlier-free normal samples is measured by
\code{bench/rule-size.R} (\code{bench/RULE.md}).
}
\section{Doubts}{
Some answers of the rule are not what they seem. The result carries an
entry of \code{notes} for each of these, one plain sentence, and \code{print} shows
it beside the declared units, which it then calls \emph{declared
outlying, with doubts}:
\describe{
\item{\code{exact_fit}}{\eqn{h = \lceil (n + p + 1)/2 \rceil}{h = ceiling((n + p + 1)/2)}
  or more units lie on a hyperplane: a row repeated \eqn{h} or more times,
  a column taking one value on \eqn{h} or more units, or a subset of the
  search of \eqn{h} or more units whose fit is singular or nearly so (a
  ratio of smallest to largest eigenvalue of its correlation matrix at most
  \eqn{10^{-10}}{1e-10}, that of its centred, scaled data at most
  \eqn{10^{-5}}{1e-5}). The distances then measure departures from the
  hyperplane and the declared units need not be outliers
  (\code{robustbase::covMcd} reports such an exact fit too). Also a
  warning.}
\item{\code{discrete}}{the data take few distinct values: a column with
  at most 5 of them, or rows repeated 3 times or more on average (at most
  \eqn{n / 3} distinct rows, unless one row repeated \eqn{h} times, an
  exact fit, is why). Distances tie, the subsets
  are chosen among the ties, and the normal envelopes do not hold. Also a
  warning.}
\item{\code{groups}}{more than a quarter of the units declared: the data
  may hold groups rather than outliers (the numeric columns of \code{iris},
  with 49 of the 50 units of setosa declared); \code{\link{fs_random_starts}}
  shows whether searches from many starts find them, \code{\link{fs_clusters}}
  finds groups.}
\item{\code{heavy_tails}}{\eqn{d(m)} above the 99.999\% band at more than
  half of the steps read before the homogeneous size (under normal data
  each step lies above it with probability \eqn{10^{-5}}{1e-5}; the steps
  after it are left out, as outliers entering raise \eqn{d(m)} there): the
  tails look heavier than normal, and the declared units may be the tail
  of one population (a multivariate \eqn{t} on 3 degrees of freedom,
  \eqn{n = 500, p = 4}, in twenty samples of twenty). Not said where
  \code{groups} is, nor where the declared units lie on one side of the
  others' mean, as a group of outliers does when part of it enters before
  the homogeneous size (5\% of 20000 units shifted by 3): with \eqn{z_i}
  the \eqn{k > 2p} declared units' deviations from the mean of the others
  and \eqn{s} their sum, \eqn{s^T (Z^T Z)^{-1} s} above the 99.9\% point of
  \eqn{\chi^2_p}{chi-squared on p degrees of freedom} (about
  \eqn{\chi^2_p}{chi-squared on p df} for the tail of one elliptical
  population, nearly \eqn{k} for a group).}
\item{\code{two_groups}}{the data split into two groups along the first
  principal axis of their standardised columns: the best split of the
  projections into two (the exact one-dimensional 2-means) leaves at most
  6\% of their sum of squares within its two sides, its smaller side holds
  at least a quarter of the units, and fewer than half of those are
  declared. A search from a start that holds units of both groups, or of
  two groups of about equal size, where no subset of \eqn{h} units lies in
  one group, fits them as one and declares little
  (\code{rbind(matrix(rnorm(600), 100), matrix(rnorm(600, 4), 100))}
  gives no signal); \code{\link{fs_clusters}} finds groups. On one normal
  group that share is about 36\% in large samples, and the least of 1000
  normal samples with a quarter of the units on the smaller side is 8.9\%
  (\eqn{n = 20}, \eqn{p = 5}), above 14\% from \eqn{n = 25} on.}
\item{\code{unconfirmed}}{a signal that validation did not confirm and after
  which the final test declared no unit: no unit is declared, and the note
  says why in one sentence.}
}
The thresholds (a quarter, a half, 5 values, rows repeated 3 times on
average, \eqn{10^{-10}}{1e-10}) are set once in the package. On
outlier-free normal samples (50 at \eqn{n = 100, p = 3}, 20 at
\eqn{n = 500, p = 4}), and on normal samples with 10\% of scattered
outliers (10 at \eqn{n = 200, p = 3}), none of the notes appears.
}
\value{
An object of class \code{"fs_outliers"}: \code{units} (an unnamed integer
vector of the declared units' row numbers in the data given to
\code{\link{fs_search}}, the same whether or not the search monitored the
membership), their \code{names} (the data's row names), \code{index}
(their numbers among the \eqn{n} units searched: \code{units} unless rows
were left out for missing values), \code{outlying} (a logical flag for
every row of the data given to \code{fs_search}, \code{NA} for the rows
left out, as the weights of \code{robustbase::covMcd} are), \code{rows}
(the row number of each unit searched), \code{na.action} (as in
\code{\link{fs_search}}), \code{signal} (the subset size of the signal,
\code{NA} if none), \code{homogeneous} (the size of the homogeneous part),
\code{alpha}, \code{notes} (a character vector named by the doubts of
the Doubts section that hold, empty when none does), \code{trace} (as
above), \code{unjudged} (\code{NULL}, or a data frame of the units declared
homogeneous that entered the subset just after a singular fit, \code{unit}
among the units searched, as \code{index}, and the subset size \code{m}
at which it entered) and \code{split_ties} (\code{NULL}, or a list of the
groups of identical rows, as numbers among the units searched, that the
verdict splits).
Printed, the outlying units are listed by name, separated by commas and
wrapped between names only (names holding a comma, a quote or space at
either end are quoted). Where the names are not the row numbers in
\code{units}, or those differ from \code{index}, a line says which is
which and how to give the units to the plots by name, as
\code{highlight = c("111", "116")}.

\code{as.data.frame} gives one row per row of the data given to
\code{fs_search}: \code{unit} (its row number), \code{name} and
\code{outlying} (\code{TRUE} for the outlying units, \code{NA} for rows
left out for missing values).
}
\references{
Cerioli, A. (2010) Multivariate outlier detection with high-breakdown
estimators. \emph{Journal of the American Statistical Association},
\bold{105}, 147--156.

Hardin, J. and Rocke, D. M. (2005) The distribution of robust distances.
\emph{Journal of Computational and Graphical Statistics}, \bold{14}, 928--946.

Riani, M., Atkinson, A. C. and Cerioli, A. (2009) Finding an unknown number
of multivariate outliers. \emph{Journal of the Royal Statistical Society B},
\bold{71}, 447--466.

Wilks, S. S. (1963) Multivariate statistical outliers. \emph{Sankhya A},
\bold{25}, 407--426.
}
\examples{
set.seed(1)
x <- rbind(matrix(rnorm(200), 100, 2), matrix(rnorm(10, 5), 5, 2))
out <- fs_outliers(fs_search(x))
out
subset(as.data.frame(out), outlying)
}
\keyword{multivariate}
\keyword{robust}
