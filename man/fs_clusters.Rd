\name{fs_clusters}
\alias{fs_clusters}
\alias{print.fs_clusters}
\alias{summary.fs_clusters}
\alias{print.summary.fs_clusters}
\alias{plot.fs_clusters}
\alias{as.data.frame.fs_clusters}
\title{Clusters from random-start forward searches, confirmed by the outlier rule}
\description{
Finds groups from many forward searches from random starts and confirms each
one with a search from inside it, read with the outlier rule: a label per
unit (0 for the units no confirmed group or two of them claim), each group's
centre, covariance and size, and the share of the starts that reached it.
Groups that touch, which the outlier rule confirms as one, are split by a
test against normal samples. The number of groups is found, not given.
}
\usage{
fs_clusters(x, k = 200, m0 = NULL, share = 0.02, alpha = 0.01, level = 0.99,
            split = TRUE, seed = NULL, cores = 1L, cluster = NULL,
            na.action = na.fail)
\method{summary}{fs_clusters}(object, ...)
\method{plot}{fs_clusters}(x, which = c("scatter", "random"), ask = NULL, ...)
\method{as.data.frame}{fs_clusters}(x, row.names = NULL, optional = FALSE, ...)
}
\arguments{
\item{x}{a numeric matrix or data frame, as for \code{\link{fs_random_starts}};
  for the methods, a result of \code{fs_clusters}.}
\item{k}{the number of random starts of each round, at least 10.}
\item{m0}{the size of every start, by default \eqn{p + 1}.}
\item{share}{the least share of the \code{k} starts that must reach a
  tentative group for it to be kept (see \sQuote{Method}).}
\item{alpha}{the level of the outlier rule that confirms the groups, and of
  the test that splits touching groups.}
\item{level}{the level, above 0.5 and below 1, of the distance within which
  a confirmed group claims a unit (see \sQuote{Method}).}
\item{split}{whether to split confirmed groups that hold touching groups
  (see \sQuote{Method}); \code{FALSE} gives the groups as the outlier rule
  confirms them.}
\item{seed}{an integer seed for the starts (round \eqn{r} uses
  \code{seed + r - 1}); the caller's random number stream is left as it was.}
\item{cores, cluster}{as in \code{\link{fs_random_starts}}; the result does
  not depend on them.}
\item{na.action}{\code{na.fail} (the default) refuses rows with missing
  values; \code{na.omit} leaves them out, with a message, and gives them the
  label \code{NA}.}
\item{object}{a result of \code{fs_clusters}.}
\item{which}{\code{"scatter"}, the scatterplot matrix with each group in its
  colour and the unassigned units as grey crosses; \code{"random"}, the
  random-start forward plot of the first round with the starts that reach
  each group in its colour.}
\item{ask}{whether to ask before each plot; by default when more than one is
  drawn on an interactive device.}
\item{row.names, optional}{passed on or ignored.}
\item{...}{passed to \code{pairs} or \code{\link{plot.fs_random_starts}}.}
}
\section{Method}{
\emph{Tentative groups.} \code{\link{fs_random_starts}} runs \code{k}
searches and keeps each one's subset at its peak, where the
\eqn{(m + 1)}-th distance is largest against every later one. A start counts
toward a group when its trajectory rises to that peak (a peak at the first
step sought, reached by falling distances, is the search still moving from
its start) and lies there above the 99\% envelope of the minimum distance for
\eqn{n} units: the search has grown through a cluster and takes its first
unit from elsewhere. Subsets sharing 90\% of their units are one group
(\code{\link{fs_groups}}). A group is kept when at least \code{share} of the
\code{k} starts, and two at least, count toward it, its \emph{support}. Groups reached by one
or two starts are searches that never settled (on the faithful data, two
equal groups in six variables and iris, 200 starts each, every group that is
no cluster has at most 2 starts, 1\%); clusters of a few percent of the data can have a support of
a few percent (setosa: 6\%), hence the default 2\%.

\emph{Confirmation.} From each tentative group a search of all the units
starts at the half of its units nearest to its own fit. Up to the cluster's
size \eqn{c} such a search lies within the envelopes for \eqn{c} units, and
leaves them where units of other clusters join. It is read with the outlier
rule of \code{\link{fs_outliers}} against the closed-form envelopes, from the
first step on: the signal, then the superimposition of the envelopes for
\eqn{n^* = m - 1, m, \dots}{n* = m - 1, m, ...}; the first \eqn{n^*}{n*} for
which one of \eqn{d(n^* - 3), d(n^* - 2), d(n^* - 1)}{d(n* - 3), d(n* - 2),
d(n* - 1)} leaves its \eqn{1 - \alpha}{1 - alpha} envelope leaves
\eqn{n^* - 1}{n* - 1} units homogeneous, and the subset of that size is the
confirmed group. (On the whole sample, below the half-sample size the rule
reads \eqn{d(n^* - 1)}{d(n* - 1)} alone at \eqn{1 - \alpha / 100}{1 - alpha /
100}; a cluster smaller than half the data is confirmed by reading every
\eqn{n^*}{n*} alike, for the first unit of the faithful data's long
eruptions lies between the two levels from the short ones.) Without a signal
the group is all the units.

\emph{Settling.} Confirmed groups sharing 90\% of their units are one group,
their support summed. A confirmed group that holds 90\% of each of some
others is their union, and is dropped, where two or more of them that are
nearly disjoint (sharing at most 10\% of the smaller) cover 90\% of it, or
where two such each have at least its support (no more searches peak after
a union of clusters than after each cluster, and a further cluster may be
found in a later round). Else it absorbs them, as groups confirmed short inside a larger group that
more searches reach (searches from a few units of a small sample can stop
early).

\emph{Claims.} Each settled group is fitted (mean and covariance) on the
\eqn{c} units that its confirmation, and no other group's, holds. It claims
the units whose squared Mahalanobis distance to that fit is at most
\eqn{(c^2 - 1) p / (c (c - p))}{(c^2 - 1) p / (c (c - p))} times the
\code{level} quantile of \eqn{F(p, c - p)}{F(p, c - p)}, the distribution of
the squared distance of a unit from outside a normal sample of \eqn{c}
units. A confirming search ends where units of other groups or outliers
join, but its last steps can hold outliers near the group or units of a
group it touches; the cut-off leaves them out. The fits are read once. A group with at most \eqn{p + 1} units of its own keeps its
confirmation's units as claims. A unit that exactly one group claims gets
its label; units that two claim, or none, are \emph{unassigned} (label 0).
A group left with at most \eqn{p} units of its own is dropped.

\emph{Rounds.} A search through several clusters peaks once, so a small
cluster beside larger ones may be no search's peak. While at least
\eqn{\max(20, 4(p + 1))}{max(20, 4 (p + 1))} units are unassigned, a further
round (at most three in all) runs the random starts on them alone; its
tentative groups are confirmed by searches of all the units, and all the
confirmed groups are settled together. A round that adds no group ends the
rounds. Where no group reaches \code{share}, the data are one tentative
group, confirmed whole or without its outliers.

\emph{Touching groups.} Groups so close that the nearest units of one lie
within the envelopes of the other are one group to the outlier rule, which
finds their union homogeneous: a search from inside the smaller moves into
the larger before it reaches the smaller group's size. Each group's
labelled units are therefore tested for touching groups. The best split of
the units in two is sought along directions that do not depend on the
coordinates (the invariant coordinates of the units whitened by their
covariance, the eigenvectors of their fourth-moment matrix, and six
directions in the plane of the two least kurtic): from each, the two-means
cut of the projections, then each unit moved to the nearer part under the
pooled within-parts covariance until none moves. Its Wilks ratio
\eqn{\lambda = |W| / |T|}{lambda = det(W) / det(T)} (\eqn{W} the pooled
within-parts and \eqn{T} the total sums of squares and products) is read
against that of 199 normal samples of the same size, each trimmed at the
\code{level} cut-off of its own fit as the claims trim a group (the
statistic is affine invariant, so its law under normality depends on \eqn{n}
and \eqn{p} alone); the split is kept when fewer than \code{alpha} of them
split as markedly, \eqn{p = (1 + \#\{\lambda_0 \le \lambda\}) / 200}{p = (1 +
#{lambda0 <= lambda}) / 200}. After a split the parts of the group are
reallocated together, each unit to the nearest of their means under
their pooled covariance, and the ratio is read on the two new parts (a
split whose parts take more than a quarter of their units from the other
parts is not kept: it moved a boundary). Splitting goes on, largest part
first, while a part of at least \eqn{2 \max(15, 2(p + 1))}{2 max(15, 2 (p +
1))} units splits. Each part is then fitted on its units and claims, of
the units the group claims, those within the \code{level} cut-off of its
fit (the group's fit, over the union, reaches beyond its parts to the
outliers about them); a unit that two parts claim goes to the nearer under
their pooled covariance. The parts of one confirmed group share its \code{family},
\code{confirmed} size, starts and support; \code{summary} lists the tests.
On a group of normal units, trimmed as the claims trim it, a split is
kept with probability at most about \code{alpha} (at \code{alpha = 0.01},
0 to 1\% of 400 samples at each of six sizes from 60 x 3 to 1000 x 5); on
untrimmed samples less often. Heavy tails are not split (none of 200 t5 samples of each of five
sizes), a skewed group seldom (independent chi-squared(3) coordinates: 0 to
4.5\%), but a flat one is: uniform samples are split in 40\% at 60 x 3 and
in all at 300 x 2 (bench/CLUSTERS.md). Groups of very different spread are
parted along a boundary drawn with their pooled covariance. A small group
beside a larger one it touches lies at the test's limit: with a quarter of
the units at distance 4 the best split's ratio is about that of normal
samples, and in 9 of 100 samples of the three groups above two of them
stay one group.
}
\value{
An object of class \code{"fs_clusters"}:
\item{labels}{the label of every row of \code{x} (named by row): the group's
  number, 0 for unassigned units, \code{NA} for rows left out for missing
  values.}
\item{groups}{a data frame, one row per group, largest first: \code{group}
  (\code{"G1"}, ...), \code{size} (units labelled), \code{confirmed} (units
  the confirmation claims, shared ones included), \code{starts} (the starts
  of every round that count toward it) and \code{support} (the largest share
  of one round's starts that count toward it), and \code{family}, the
  confirmed group it comes from (groups split from one confirmed group share
  it).}
\item{centres, covariances}{each group's mean (one row each) and covariance
  (a \eqn{p \times p \times g}{p x p x g} array) of its labelled units.}
\item{units, unassigned, shared}{the row numbers of each group's units, of
  the unassigned units, and of those among them two groups claim.}
\item{claims}{a logical matrix, one row per unit clustered and one column per
  group: whether the group claims the unit.}
\item{tentative}{a data frame of the tentative groups: round, peak step
  \code{m}, size, starts, support, the \code{signal} and \code{confirmed}
  size of the confirming search, and its fate (the group it became, or why
  it was dropped).}
\item{confirmations}{for each group, its confirming search: \code{start},
  \code{signal}, \code{homogeneous}, the minimum distances \code{d} at the
  steps \code{m}, and the \code{units} claimed.}
\item{splits}{the split tests read, one row each (\code{NULL} when none
  was): \code{group} (the family), the \code{size} of the units tried, the
  \code{sizes} of its two parts after reallocation, \code{lambda},
  \code{p.value} and whether the \code{split} was kept.}
\item{start_group}{for each start of the first round, the group its peak
  reaches (0: none); in a split family, whichever group of the family holds
  most of its subset at the peak.}
\item{random}{the first round's \code{\link{fs_random_starts}} result.}
\item{data, n, p, k, share, alpha, level, split, rows, na.action, call}{the data
  clustered, its size, the arguments, the input row of each unit and the rows
  left out.}
\code{as.data.frame} gives one row per row of \code{x}: \code{unit} (its
number), \code{name}, \code{label} and \code{group} (\code{"G1"}, ...,
\code{"unassigned"}, \code{NA}). \code{\link{fs_brush}} draws the
random-start page with the groups coloured.
}
\references{
Atkinson, A. C., Riani, M. and Cerioli, A. (2006). Random start forward
searches with envelopes for detecting clusters in multivariate data. In
\emph{Data Analysis, Classification and the Forward Search}, Springer.

Atkinson, A. C. and Riani, M. (2007). Exploratory tools for clustering
multivariate data. \emph{Computational Statistics and Data Analysis} 52,
272--285.

Atkinson, A. C., Riani, M. and Cerioli, A. (2018). Cluster detection and
clustering with random start forward searches. \emph{Journal of Applied
Statistics} 45, 777--798.
}
\seealso{\code{\link{fs_random_starts}}, \code{\link{fs_outliers}}, \code{\link{fs_brush}}}
\examples{
cl <- fs_clusters(faithful, k = 100, seed = 1)
cl
table(cl$labels, faithful$eruptions > 3)
summary(cl)
plot(cl, which = "scatter")
plot(cl, which = "random")
head(as.data.frame(cl))
}
\keyword{multivariate}
\keyword{cluster}
