# The profile likelihood of power transformations to multivariate normality
# and its maximisation on a subset of units. For the Box-Cox family column j
# is w_j = (y_j^lambda_j - 1) / lambda_j (log y_j at 0); Yeo-Johnson takes
# the Box-Cox transformation of y + 1 with lambda_j where y >= 0, and minus
# that of 1 - y with 2 - lambda_j where y < 0. With the mean and covariance
# profiled out, the log-likelihood of m units is, up to a constant,
#   l(lambda) = -(m / 2) log det(W_c' W_c) + sum_j lambda_j J_j,
# W_c the centred transformed columns and J_j the sum over the units of the
# log-Jacobian's coefficient: log y (Box-Cox), sign(y) log(1 + |y|)
# (Yeo-Johnson). This is the likelihood of the normalised transformation.

transform_families <- c("boxcox", "yeojohnson")

# What the likelihood needs of the data x (n x p), computed once: the log of
# the base of each power (for Box-Cox, log y less its mean over all units:
# dividing a column by its geometric mean moves l by a constant only, and
# keeps the powers near 1), where the power is 2 - lambda (negative values
# under Yeo-Johnson), and the log-Jacobian's coefficients (of the rescaled
# data for Box-Cox).
transform_terms <- function(x, family) {
    if (family == "boxcox") {
        logy <- log(x)
        centre <- colMeans(logy)
        log_base <- sweep(logy, 2L, centre)
        return(list(family = family, log_base = log_base, negative = NULL,
                    negative_flags = integer(), jacobian = log_base, centre = centre))
    }
    negative <- x < 0
    log_base <- log1p(abs(x))
    flags <- if (any(negative)) negative + 0L else integer()
    list(family = family, log_base = log_base, negative = if (any(negative)) negative,
         negative_flags = flags, jacobian = ifelse(negative, -log_base, log_base), centre = NULL)
}

# The rows 'rows' of the terms.
terms_rows <- function(terms, rows) {
    terms$log_base <- terms$log_base[rows, , drop = FALSE]
    terms$jacobian <- terms$jacobian[rows, , drop = FALSE]
    if (!is.null(terms$negative))
        terms$negative <- terms$negative[rows, , drop = FALSE]
    terms
}

# expm1(t) / t and its first two derivatives in lambda divided by powers of
# log b (t = lambda log b): f0 = sum t^k / (k + 1)!, f1 = sum k t^(k-1) /
# (k + 1)!, f2 = sum k (k - 1) t^(k-2) / (k + 1)!. The closed forms lose
# digits to cancellation near t = 0, where the series (16 terms, exact to
# rounding for |t| < 0.5) take over.
power_kernels <- function(t, order) {
    f <- list(f0 = t, f1 = t, f2 = t)
    small <- abs(t) < 0.5
    if (any(small)) {
        s <- t[small]
        k <- 0:15
        powers <- outer(s, k, `^`)
        f$f0[small] <- powers %*% (1 / factorial(k + 1))
        if (order >= 1L)
            f$f1[small] <- powers[, 1:15, drop = FALSE] %*% ((1:15) / factorial(2:16))
        if (order >= 2L)
            f$f2[small] <- powers[, 1:14, drop = FALSE] %*% ((2:15) * (1:14) / factorial(3:16))
    }
    if (!all(small)) {
        s <- t[!small]
        e <- exp(s)
        em1 <- expm1(s)
        f$f0[!small] <- em1 / s
        if (order >= 1L)
            f$f1[!small] <- (s * e - em1) / s^2
        if (order >= 2L)
            f$f2[!small] <- (s^2 * e - 2 * s * e + 2 * em1) / s^3
    }
    f
}

# The transformed columns w (m x p) at lambda and, for order >= 1, their
# first (d) and second (e) derivatives in lambda_j.
power_columns <- function(terms, lambda, order = 0L) {
    L <- terms$log_base
    power <- matrix(lambda, nrow(L), ncol(L), byrow = TRUE)
    sign <- 1
    if (!is.null(terms$negative)) {
        power[terms$negative] <- 2 - power[terms$negative]
        sign <- ifelse(terms$negative, -1, 1)
    }
    f <- power_kernels(power * L, order)
    out <- list(w = sign * L * f$f0)
    if (order >= 1L)
        out$d <- L^2 * f$f1
    if (order >= 2L)
        out$e <- sign * L^3 * f$f2
    out
}

# The log-likelihood at lambda of the units in 'terms' (terms_rows()), with
# its gradient and Hessian in lambda for order = 2. -Inf where the
# transformed data's covariance is singular. Columns are scaled to unit
# sums of squares before the cross products: every term below is invariant
# to that scaling, and the determinant stays representable.
transform_loglik <- function(terms, lambda, order = 0L) {
    m <- nrow(terms$log_base)
    cols <- power_columns(terms, lambda, order)
    W <- sweep(cols$w, 2L, colMeans(cols$w))
    ss <- colSums(W^2)
    J <- colSums(terms$jacobian)
    if (!all(is.finite(ss)) || !all(ss > 0))
        return(list(value = -Inf))
    scale <- 1 / sqrt(ss)
    W <- sweep(W, 2L, scale, `*`)
    U <- tryCatch(chol(crossprod(W)), error = function(e) NULL)
    if (is.null(U))
        return(list(value = -Inf))
    logdet <- sum(log(ss)) + 2 * sum(log(diag(U)))
    value <- -m / 2 * logdet + sum(lambda * J)
    if (order == 0L)
        return(list(value = value))
    R <- chol2inv(U)
    D <- sweep(sweep(cols$d, 2L, colMeans(cols$d)), 2L, scale, `*`)
    E <- sweep(cols$e, 2L, scale, `*`)
    A <- crossprod(W, D)  # column k: W' d_k
    B <- R %*% A
    gradient <- -m * diag(B) + J
    C <- crossprod(A, B)
    hessian_logdet <- -2 * (B * t(B) + C * R) + 2 * crossprod(D) * R +
        diag(2 * colSums(R * crossprod(W, E)), nrow(R))
    list(value = value, gradient = gradient, hessian = -m / 2 * hessian_logdet)
}

# transform_loglik() of the units 'rows' (1-based) of 'terms' in native
# code, which forms the same sums in the same order up to rounding.
native_loglik <- function(terms, rows, lambda, order = 0L) {
    out <- .Call("fs_transform_loglik", terms$log_base, terms$negative_flags, terms$jacobian,
                 rows, as.double(lambda), as.integer(order), PACKAGE = "forwardsearch")
    p <- length(lambda)
    if (order == 0L || !is.finite(out[1L]))
        return(list(value = out[1L]))
    list(value = out[1L], gradient = out[1L + seq_len(p)],
         hessian = matrix(out[-seq_len(1L + p)], p, p))
}

# The log-likelihood of the subset 'rows' of 'terms' as a function of lambda
# and the order of derivatives: native, or the plain-R reference.
subset_loglik <- function(terms, rows, native = TRUE) {
    if (native)
        return(function(lambda, order = 0L) native_loglik(terms, rows, lambda, order))
    subset <- terms_rows(terms, rows)
    function(lambda, order = 0L) transform_loglik(subset, lambda, order)
}

# The maximum of the log-likelihood 'loglik' (subset_loglik()) over the
# lambdas of 'free' (the others held at their values in 'lambda'), by
# Newton's method from 'lambda' with steps at most 1 long, halved until the
# likelihood rises; where the Hessian is not negative definite, a ridge
# makes it so. Returns the maximiser, the maximum, the iterations and
# whether it converged: a step below 'tol', or a full Newton step below
# sqrt(tol) on a negative definite Hessian, after which the error is of the
# order of that step squared (Newton's method converges quadratically).
maximise_loglik <- function(loglik, lambda, free = seq_along(lambda), tol = 1e-9,
                            max_iter = 100L) {
    current <- loglik(lambda, order = 2L)
    if (!is.finite(current$value))
        return(list(lambda = lambda, value = -Inf, iterations = 0L, converged = FALSE))
    for (iter in seq_len(max_iter)) {
        g <- current$gradient[free]
        H <- -current$hessian[free, free, drop = FALSE]
        step <- newton_step(H, g)
        ridged <- isTRUE(attr(step, "ridged"))
        newton <- max(abs(step))
        longest <- newton
        if (longest > 1)
            step <- step / longest
        accepted <- FALSE
        for (halving in 0:40) {
            trial <- lambda
            trial[free] <- lambda[free] + step
            candidate <- loglik(trial, order = 2L)
            if (is.finite(candidate$value) &&
                candidate$value >= current$value - 1e-12 * abs(current$value)) {
                accepted <- TRUE
                break
            }
            step <- step / 2
        }
        # No step raises the likelihood: at its maximum to rounding where the
        # Newton step is short.
        if (!accepted)
            return(list(lambda = lambda, value = current$value, iterations = iter,
                        converged = newton < 1e-6))
        lambda <- trial
        current <- candidate
        if (max(abs(step)) < tol || (halving == 0L && !ridged && newton < sqrt(tol)))
            return(list(lambda = lambda, value = current$value, iterations = iter,
                        converged = TRUE))
    }
    list(lambda = lambda, value = current$value, iterations = max_iter, converged = FALSE)
}

# The Newton step solving H step = g for a positive definite H (the negated
# Hessian), else with the smallest ridge of the doubling sequence that makes
# H + ridge I positive definite (attribute "ridged").
newton_step <- function(H, g) {
    ridge <- 0
    base <- max(abs(diag(H)), 1e-8)
    repeat {
        U <- tryCatch(chol(H + diag(ridge, nrow(H))), error = function(e) NULL)
        if (!is.null(U) && all(diag(U) > sqrt(base) * 1e-7))
            return(structure(backsolve(U, forwardsolve(t(U), g)), ridged = ridge > 0))
        ridge <- if (ridge == 0) base * 1e-6 else ridge * 4
    }
}
