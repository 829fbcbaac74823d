# A slow, plain reference for power transformations to multivariate
# normality: the transformations written out from their definitions and the
# profile log-likelihood of the untransformed data (the normal likelihood of
# the transformed data at its ML mean and covariance plus the log-Jacobian),
# maximised by optim().

reference_power <- function(y, lambda, family) {
    bc <- function(y, l) if (l == 0) log(y) else expm1(l * log(y)) / l
    if (family == "boxcox")
        return(bc(y, lambda))
    out <- y
    out[y >= 0] <- bc(y[y >= 0] + 1, lambda)
    out[y < 0] <- -bc(1 - y[y < 0], 2 - lambda)
    out
}

reference_loglik <- function(y, lambda, family) {
    y <- as.matrix(y)
    n <- nrow(y)
    z <- vapply(seq_len(ncol(y)), function(j) reference_power(y[, j], lambda[j], family),
                numeric(n))
    S <- stats::cov(z) * (n - 1) / n
    logjac <- if (family == "boxcox") log(y) else sign(y) * log1p(abs(y))
    -n / 2 * as.numeric(determinant(S)$modulus) - n * ncol(y) / 2 * (1 + log(2 * pi)) +
        sum(sweep(logjac, 2L, lambda - 1, `*`))
}

# The maximum over the lambdas of 'free', the others at 'lambda'.
reference_max <- function(y, lambda, family, free = seq_along(lambda)) {
    f <- function(l) {
        full <- lambda
        full[free] <- l
        -reference_loglik(y, full, family)
    }
    fit <- stats::optim(lambda[free], f, method = if (length(free) > 1L) "BFGS" else "Brent",
                        lower = if (length(free) > 1L) -Inf else -5,
                        upper = if (length(free) > 1L) Inf else 5,
                        control = list(reltol = 1e-14, maxit = 1000))
    lambda[free] <- fit$par
    list(lambda = lambda, value = -fit$value)
}

# Normal data pushed through the inverse Box-Cox transformation with the
# powers 'lambda': units whose transformed value has no inverse are drawn again.
inverse_box_cox_sample <- function(n, lambda, mean = 1, sd = 0.25, rho = 0.4) {
    p <- length(lambda)
    R <- matrix(rho, p, p)
    diag(R) <- 1
    out <- matrix(NA_real_, 0, p)
    while (nrow(out) < n) {
        z <- mean + sd * matrix(stats::rnorm(n * p), n) %*% chol(R)
        base <- 1 + sweep(z, 2L, lambda, `*`)
        y <- vapply(seq_len(p), function(j) {
            if (lambda[j] == 0) exp(z[, j]) else base[, j]^(1 / lambda[j])
        }, numeric(n))
        ok <- rowSums(base[, lambda != 0, drop = FALSE] <= 0) == 0 & rowSums(!is.finite(y)) == 0
        out <- rbind(out, y[ok, , drop = FALSE])
    }
    out[seq_len(n), , drop = FALSE]
}
