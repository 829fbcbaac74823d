# The reweighted MCD outlier test with Sidak cut-offs, the size-controlled
# comparison of the benchmarks:
#
#   rmcd_sidak(x, alpha = 0.01, consistency = FALSE)   indices of the units
#                                                      declared outliers
#
# 1. Raw MCD on h = floor((n + p + 1) / 2) units by robustbase::covMcd(),
#    whose raw.center and raw.cov carry its consistency and small-sample
#    factors.
# 2. Reweighting: the units whose raw robust squared distance lies below the
#    97.5% point of the scaled F of Hardin and Rocke (2005) are kept.
# 3. The mean and covariance of the kept units (optionally times the
#    consistency factor for trimming at 2.5%).
# 4. Every unit tested at the Sidak level 1 - (1 - alpha)^(1 / n), so that
#    the chance of declaring any outlier in clean data is about alpha: kept
#    units against a scaled Beta, the others against a scaled F (Cerioli
#    2010).
#
# Hardin, J. and Rocke, D. M. (2005). The distribution of robust distances.
#   Journal of Computational and Graphical Statistics 14, 928-946.
# Cerioli, A. (2010). Multivariate outlier detection with high-breakdown
#   estimators. Journal of the American Statistical Association 105, 147-156.
# Croux, C. and Haesbroeck, G. (1999). Influence function and efficiency of
#   the minimum covariance determinant scatter matrix estimator. Journal of
#   Multivariate Analysis 71, 161-190.

# The degrees of freedom m of the Wishart that approximates the raw MCD
# scatter, m S / c ~ W_p(m, Sigma) (S without consistency factor, c < 1 its
# asymptotic shrinkage), from the asymptotic variance of its diagonal
# elements (Croux and Haesbroeck 1999) matched to the Wishart's: Hardin and
# Rocke (2005), section 3, with a = (n - h) / n the trimmed share,
#   q    = chi2_p quantile at 1 - a
#   ca   = (1 - a) / P(chi2_{p+2} <= q)        (= 1 / c)
#   c2   = -P(chi2_{p+2} <= q) / 2,  c3 = -P(chi2_{p+4} <= q) / 2,  c4 = 3 c3
#   b1   = ca (c3 - c4) / (1 - a)
#   b2   = 1/2 + ca / (1 - a) (c3 - q / p (c2 + (1 - a) / 2))
#   v1   = (1 - a) b1^2 (a (ca q / p - 1)^2 - 1)
#          - 2 c3 ca^2 (3 (b1 - p b2)^2 + (p + 2) b2 (2 b1 - p b2))
#   v2   = n (b1 (b1 - p b2) (1 - a))^2 ca^2
#   m    = 2 / (ca^2 v1 / v2)
hardin_rocke_m <- function(n, p, h) {
    a <- (n - h) / n
    q <- qchisq(1 - a, p)
    ca <- (1 - a) / pchisq(q, p + 2)
    c2 <- -pchisq(q, p + 2) / 2
    c3 <- -pchisq(q, p + 4) / 2
    c4 <- 3 * c3
    b1 <- ca * (c3 - c4) / (1 - a)
    b2 <- 0.5 + ca / (1 - a) * (c3 - q / p * (c2 + (1 - a) / 2))
    v1 <- (1 - a) * b1^2 * (a * (ca * q / p - 1)^2 - 1) -
        2 * c3 * ca^2 * (3 * (b1 - p * b2)^2 + (p + 2) * b2 * (2 * b1 - p * b2))
    v2 <- n * (b1 * (b1 - p * b2) * (1 - a))^2 * ca^2
    2 / (ca^2 * v1 / v2)
}

rmcd_sidak <- function(x, alpha = 0.01, consistency = FALSE) {
    x <- as.matrix(x)
    if (!is.numeric(x) || anyNA(x))
        stop("'x' must be a numeric matrix without missing values", call. = FALSE)
    n <- nrow(x)
    p <- ncol(x)
    h <- (n + p + 1) %/% 2
    if (h >= n || n < 2 * p + 2)
        stop("'x' needs more than 2 p + 1 rows", call. = FALSE)
    if (!is.numeric(alpha) || length(alpha) != 1L || !(alpha > 0 && alpha < 1))
        stop("'alpha' must be a number in (0, 1)", call. = FALSE)
    if (!isTRUE(consistency) && !isFALSE(consistency))
        stop("'consistency' must be TRUE or FALSE", call. = FALSE)

    # covMcd's h for alpha = 1/2 is floor((n + p + 1) / 2) itself.
    mcd <- robustbase::covMcd(x, alpha = 0.5)
    stopifnot(mcd$quan == h)
    d2_raw <- mahalanobis(x, mcd$raw.center, mcd$raw.cov)

    # Hardin and Rocke: c (m - p + 1) / (p m) d2 ~ F(p, m - p + 1) for the
    # distance d2 from the scatter S without consistency factor. raw.cov is
    # S / c (times the small-sample factor), so d2_raw = c d2 and c leaves
    # the cut-off: d2_raw < p m / (m - p + 1) F_0.975(p, m - p + 1).
    m <- hardin_rocke_m(n, p, h)
    keep <- d2_raw < p * m / (m - p + 1) * qf(0.975, p, m - p + 1)
    w <- sum(keep)
    if (w <= p + 1)
        stop("too few units kept by the reweighting", call. = FALSE)

    # Cerioli (2010): the reweighted mean and covariance (divisor w - 1) of
    # the kept units. The reweighted MCD proper multiplies the covariance by
    # the consistency factor of a normal trimmed at its 1 - delta ellipsoid,
    # delta = 0.025, k = (1 - delta) / P(chi2_{p+2} <= chi2_{p, 1-delta}).
    # The Beta and F laws below are those of the plain covariance of w
    # normal units, and the cut-off above trims far fewer than 2.5% of clean
    # units (m is small), so k would shrink every distance by 1 / k that the
    # laws do not allow for and make the test conservative (about 0% to 1%
    # at alpha = 1% against 0.5% to 2% without it): it is applied only with
    # consistency = TRUE.
    delta <- 0.025
    k <- if (consistency) (1 - delta) / pchisq(qchisq(1 - delta, p), p + 2) else 1
    center <- colMeans(x[keep, , drop = FALSE])
    scatter <- k * cov(x[keep, , drop = FALSE])
    d2 <- mahalanobis(x, center, scatter)

    # Each unit at the Sidak level, so that the n tests together have size
    # alpha. A kept unit is part of the estimate: its distance from the mean
    # and covariance of w normal units is (w - 1)^2 / w Beta(p/2, (w - p - 1)/2)
    # (Wilks 1963). A unit left out is independent of them: Hotelling's T2
    # gives (w + 1) (w - 1) p / (w (w - p)) F(p, w - p).
    level <- 1 - (1 - alpha)^(1 / n)
    cut_kept <- (w - 1)^2 / w * qbeta(1 - level, p / 2, (w - p - 1) / 2)
    cut_out <- (w + 1) * (w - 1) * p / (w * (w - p)) * qf(1 - level, p, w - p)
    which(ifelse(keep, d2 > cut_kept, d2 > cut_out))
}
