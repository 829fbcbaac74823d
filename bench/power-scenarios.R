# The contaminated scenarios of the power benchmarks (power.R, auto-start.R,
# final-variants.R): the contaminants are the last k = share * n units of an
# N(0, I) sample, moved by move(x, k). FS_POWER_SCENARIOS (as "1,4") limits
# the scenarios measured.
shifted <- function(by) function(x, k) x + by
power_scenarios <- list(
    list(name = "n = 200, p = 5, 10% shifted by 2.5", n = 200, p = 5, share = 0.10,
         move = shifted(2.5)),
    list(name = "n = 200, p = 5, 10% shifted by 3", n = 200, p = 5, share = 0.10,
         move = shifted(3)),
    list(name = "n = 500, p = 5, 5% shifted by 2", n = 500, p = 5, share = 0.05,
         move = shifted(2)),
    # N(2.5, 0.1 I): mean 2.5 in every coordinate, variance 0.1.
    list(name = "n = 200, p = 5, 15% tight cluster N(2.5, 0.1 I)", n = 200, p = 5,
         share = 0.15, move = function(x, k) 2.5 + sqrt(0.1) * x),
    list(name = "n = 100, p = 3, 30% shifted by 4", n = 100, p = 3, share = 0.30,
         move = shifted(4)),
    list(name = "n = 100, p = 3, 40% shifted by 4", n = 100, p = 3, share = 0.40,
         move = shifted(4)),
    # At Euclidean distance 6.2 from the origin, in directions uniform on
    # the sphere (normal vectors scaled to length 6.2).
    list(name = "n = 200, p = 5, 5% radial at distance 6.2", n = 200, p = 5, share = 0.05,
         move = function(x, k) 6.2 * x / sqrt(rowSums(x^2))))
# The scenarios chosen by FS_POWER_SCENARIOS, all where it is unset.
chosen_scenarios <- function() {
    chosen <- Sys.getenv("FS_POWER_SCENARIOS")
    if (nzchar(chosen)) power_scenarios[as.integer(strsplit(chosen, ",")[[1L]])]
    else power_scenarios
}
