// Registration of the package's internal routines. The library's seven
// exported functions are still found by name (dynamic symbols stay on);
// the internal routines are registered only, hidden from the symbol table.
#include "forwardsearch.h"

#include <R.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>
#include <Rinternals.h>

extern "C" {
// C linkage leaves parameter types out of the symbol, so a declaration here that disagrees with
// its definition in another source file still links. Change both together, along with the count in
// callMethods.
attribute_hidden SEXP fs_pair_boxplot(SEXP x, SEXP y, SEXP inner, SEXP factor);
attribute_hidden SEXP fs_inner_contours(SEXP x, SEXP inner);
attribute_hidden SEXP fs_curve_beyond(SEXP x, SEXP y, SEXP curveX, SEXP curveY, SEXP center);
attribute_hidden SEXP fs_peeled_hulls(SEXP x, SEXP y, SEXP inner);
attribute_hidden SEXP fs_min_outside(SEXP x, SEXP start, SEXP scaled);
attribute_hidden SEXP fs_boxplot_start(SEXP x, SEXP inside, SEXP m0, SEXP level);
attribute_hidden SEXP fs_update_search(SEXP x, SEXP start, SEXP monitor, SEXP scaled, SEXP every,
                                       SEXP progress);
attribute_hidden SEXP fs_column_magnitudes(SEXP x, SEXP shift, SEXP tolerance);
attribute_hidden SEXP fs_transform_loglik(SEXP logBase, SEXP negative, SEXP jacobian, SEXP rows,
                                          SEXP lambda, SEXP order);
attribute_hidden SEXP fs_two_split(SEXP z, SEXP directions);
}

namespace {

// The cast to DL_FUNC drops the signature, so the compiler cannot check the last number. R
// compares it with the arguments of each .Call: fs_pair_boxplot takes four SEXPs, hence 4. The
// null row ends the table, since no length is passed.
const R_CallMethodDef callMethods[] = {
    {"fs_pair_boxplot", reinterpret_cast<DL_FUNC>(&fs_pair_boxplot), 4},
    {"fs_inner_contours", reinterpret_cast<DL_FUNC>(&fs_inner_contours), 2},
    {"fs_curve_beyond", reinterpret_cast<DL_FUNC>(&fs_curve_beyond), 5},
    {"fs_peeled_hulls", reinterpret_cast<DL_FUNC>(&fs_peeled_hulls), 3},
    {"fs_min_outside", reinterpret_cast<DL_FUNC>(&fs_min_outside), 3},
    {"fs_boxplot_start", reinterpret_cast<DL_FUNC>(&fs_boxplot_start), 4},
    {"fs_update_search", reinterpret_cast<DL_FUNC>(&fs_update_search), 6},
    {"fs_column_magnitudes", reinterpret_cast<DL_FUNC>(&fs_column_magnitudes), 3},
    {"fs_transform_loglik", reinterpret_cast<DL_FUNC>(&fs_transform_loglik), 6},
    {"fs_two_split", reinterpret_cast<DL_FUNC>(&fs_two_split), 2},
    {nullptr, nullptr, 0}};

} // namespace

// R runs this on loading the library and finds it by name, so the suffix must match the library's
// name and the symbol must stay visible and unmangled.
extern "C" attribute_visible void R_init_forwardsearch(DllInfo *dll) {
    // The slots are .C, .Call, .Fortran and .External, in that order.
    R_registerRoutines(dll, nullptr, callMethods, nullptr, nullptr);
    // With FALSE, .C calls naming FStrelk or b_spline as strings would fail, as neither is
    // registered.
    R_useDynamicSymbols(dll, TRUE);
}
