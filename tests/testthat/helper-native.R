# Test-only native shims: tiny .Call functions, compiled and loaded by the
# tests themselves, that call the library's by-value exports through their
# addresses in the loaded package. The installed library gains no export.

shim_cache <- new.env()

# Compiles C source 'code' once per session and returns the loaded DLL, or
# skips the calling test where no compiler works.
native_shim <- function(code, name) {
    if (!is.null(shim_cache[[name]]))
        return(shim_cache[[name]])
    dir <- tempfile("shim")
    dir.create(dir)
    src <- file.path(dir, paste0(name, ".c"))
    writeLines(code, src)
    r <- file.path(R.home("bin"), "R")
    status <- suppressWarnings(system2(r, c("CMD", "SHLIB", shQuote(src)),
                                       stdout = FALSE, stderr = FALSE))
    so <- file.path(dir, paste0(name, .Platform$dynlib.ext))
    if (status != 0L || !file.exists(so))
        testthat::skip("no working C compiler for the test shims")
    shim_cache[[name]] <- dyn.load(so)
}

# The address of a function exported by the package's shared object.
package_symbol <- function(symbol) {
    getNativeSymbolInfo(symbol, PACKAGE = "forwardsearch")$address
}

dsum_shim_code <- '
#include <R.h>
#include <Rinternals.h>
typedef double (*dsum_fn)(int, const double *, int, double *);
SEXP shim_dsum(SEXP fn, SEXP count, SEXP values, SEXP stride, SEXP scratch) {
    dsum_fn f = (dsum_fn) R_ExternalPtrAddrFn(fn);
    SEXP terms = PROTECT(Rf_duplicate(values));
    SEXP work = PROTECT(Rf_duplicate(scratch));
    SEXP out = PROTECT(Rf_allocVector(VECSXP, 3));
    SET_VECTOR_ELT(out, 0, Rf_ScalarReal(f(Rf_asInteger(count), REAL(terms),
                                           Rf_asInteger(stride), REAL(work))));
    SET_VECTOR_ELT(out, 1, work);
    SET_VECTOR_ELT(out, 2, terms);
    UNPROTECT(3);
    return out;
}'

# dsum(count, values, stride, scratch): the sum, the scratch array after the
# call and the terms after the call.
call_dsum <- function(count, values, stride = 1L, scratch = rep(-7.5, max(count, 1L))) {
    dll <- native_shim(dsum_shim_code, "shim_dsum")
    out <- .Call(getNativeSymbolInfo("shim_dsum", dll)$address, package_symbol("dsum"),
                 as.integer(count), as.double(values), as.integer(stride), as.double(scratch))
    names(out) <- c("value", "scratch", "values")
    out
}
