# The best split of a group in two: the native routine against the plain-R
# reference two_split(), on whitened data.

# Samples whose splits take every path: clear groups, none, one or two
# variables, few units for many variables, a far unit that a direction cuts
# off alone, and rounded values whose projections tie.
split_samples <- list(
    normal = function() matrix(rnorm(300 * 4), 300),
    two_groups = function() rbind(matrix(rnorm(400), 100), matrix(rnorm(200, 2), 50)),
    triangle = function() {
        corners <- rbind(c(0, 0, 0), c(4, 0, 0), c(2, 2 * sqrt(3), 0))
        matrix(rnorm(180 * 3), 180) + corners[rep(1:3, each = 60), ]
    },
    one_variable = function() matrix(c(rnorm(40), rnorm(30, 3)), ncol = 1),
    two_variables = function() rbind(matrix(rnorm(120), 60), matrix(rnorm(60, 3), 30)),
    eight_variables = function() matrix(rnorm(40 * 8), 40),
    far_unit = function() rbind(matrix(rnorm(80 * 3), 80), c(40, -30, 25)),
    rounded = function() round(matrix(rnorm(150 * 3), 150))
)

test_that("the native split in two matches the plain-R split", {
    for (name in names(split_samples)) {
        set.seed(7)
        z <- forwardsearch:::whitened(split_samples[[name]]())
        directions <- forwardsearch:::split_directions(z)
        reference <- forwardsearch:::two_split(z, directions)
        native <- forwardsearch:::two_split_native(z, directions)
        expect_false(is.null(reference), label = name)
        expect_identical(native$side, reference$side, label = name)
        expect_equal(native$lambda, reference$lambda, tolerance = 1e-10, label = name)
    }
})

test_that("the native split in two is NULL where no direction leaves both parts large", {
    # Ten units on four variables: a part of more than five leaves the
    # other five or fewer.
    set.seed(3)
    z <- forwardsearch:::whitened(matrix(rnorm(40), 10))
    expect_null(forwardsearch:::two_split(z))
    expect_null(forwardsearch:::two_split_native(z))
    # The far unit alone on one side of the directions that see it.
    set.seed(7)
    z <- forwardsearch:::whitened(split_samples$far_unit())
    directions <- forwardsearch:::split_directions(z)
    alone <- Filter(function(j) is.null(forwardsearch:::two_split(z, directions[, j, drop = FALSE])),
                    seq_len(ncol(directions)))
    expect_gt(length(alone), 0L)
    for (j in alone)
        expect_null(forwardsearch:::two_split_native(z, directions[, j, drop = FALSE]))
})

test_that("a direction whose within-parts matrix turns singular is passed over", {
    # Two rows of units on parallel lines: the split into the lines leaves
    # no spread across them within either part.
    set.seed(1)
    z <- forwardsearch:::whitened(cbind(rnorm(60), rep(0:1, each = 30)))
    expect_identical(forwardsearch:::two_split_native(z), forwardsearch:::two_split(z))
    parts <- forwardsearch:::split_group(cbind(rnorm(60), rep(0:1, each = 30)), 1:60,
                                         alpha = 0.01, level = 0.99)$parts
    expect_setequal(unlist(parts), 1:60)
})
