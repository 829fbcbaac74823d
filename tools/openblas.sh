#!/usr/bin/env bash
# The package on Debian's OpenBLAS, as many users run R. Installs OpenBLAS
# if it is missing, records a set of searches under the reference BLAS,
# switches R to OpenBLAS, runs the tests (tools/test.sh, with one OpenBLAS
# thread) and compares the searches under OpenBLAS with 1 and 4 threads,
# twice each, with the reference (tools/blas-compare.R). Exits non-zero on
# any failure.
#
# R finds BLAS and LAPACK through Debian's alternatives, which hold for
# every R on the machine. By default this script leaves them alone and loads
# OpenBLAS into its own R processes only, through R_LD_LIBRARY_PATH; it
# needs OpenBLAS installed, or root to install it. Installing OpenBLAS would
# switch the alternatives, so they are pinned to the reference before and
# set back right after the install.
# FS_OPENBLAS_SWITCH=alternatives switches the machine's alternatives
# instead, as root, and sets them back to the reference libraries on exit,
# whatever happens (short of SIGKILL).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${FS_OPENBLAS_SWITCH:-library-path}
case "$mode" in
alternatives | library-path) ;;
*) echo "FS_OPENBLAS_SWITCH must be 'alternatives' or 'library-path'" >&2; exit 2 ;;
esac

arch=$(gcc -print-multiarch 2>/dev/null || true)
arch=${arch:-x86_64-linux-gnu}
libdir=/usr/lib/$arch
ref_blas=$libdir/blas/libblas.so.3
ref_lapack=$libdir/lapack/liblapack.so.3
openblas=$libdir/openblas-pthread
alt_blas=libblas.so.3-$arch
alt_lapack=liblapack.so.3-$arch

use_reference() {
    update-alternatives --quiet --set "$alt_blas" "$ref_blas"
    update-alternatives --quiet --set "$alt_lapack" "$ref_lapack"
}

work=$(mktemp -d)
cleanup() {
    if [ "$mode" = alternatives ]; then
        if use_reference; then
            echo "== BLAS and LAPACK alternatives set back to the reference libraries"
        else
            echo "could not set the alternatives back to the reference BLAS" >&2
        fi
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

if [ "$mode" = alternatives ] && [ "$(id -u)" != 0 ]; then
    echo "switching the alternatives needs root; FS_OPENBLAS_SWITCH=library-path does not" >&2
    exit 1
fi

# OpenBLAS, installed with the alternatives pinned to the reference; the
# install's own switch is undone at once.
if [ ! -e "$openblas/libblas.so.3" ] || [ ! -e "$openblas/liblapack.so.3" ]; then
    if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then
        echo "Debian's OpenBLAS (libopenblas0-pthread) is missing and cannot be installed here" >&2
        exit 1
    fi
    echo "== installing Debian's OpenBLAS"
    export DEBIAN_FRONTEND=noninteractive
    apt_install() { apt-get install -y -qq libopenblas0-pthread >"$work/apt.log" 2>&1; }
    use_reference
    status=0
    apt_install || { apt-get update -qq >>"$work/apt.log" 2>&1 && apt_install; } || status=$?
    use_reference
    if [ "$status" != 0 ]; then
        cat "$work/apt.log"
        exit 1
    fi
fi

bash "$root/tools/setup.sh"
mkdir -p "$work/pkg" "$work/lib"
(cd "$root" && tar --exclude=.git --exclude='*.Rcheck' --exclude='*.o' --exclude='*.so' -cf - .) |
    (cd "$work/pkg" && tar -xf -)
R CMD INSTALL --no-multiarch --library="$work/lib" "$work/pkg" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; exit 1; }
export R_LIBS="$work/lib${R_LIBS:+:$R_LIBS}"

# Fails unless R reports a BLAS whose path matches $1.
expect_blas() {
    local blas
    blas=$(Rscript -e 'cat(sessionInfo()$BLAS)')
    echo "R reports BLAS $blas"
    case "$blas" in
    *$1*) ;;
    *) echo "expected a BLAS matching '$1'" >&2; exit 1 ;;
    esac
}

echo "== the searches under the reference BLAS"
if [ "$mode" = alternatives ]; then use_reference; fi
expect_blas /blas/libblas
Rscript "$root/tools/blas-compare.R" record "$work/reference.rds"

echo "== switching R to OpenBLAS ($mode)"
if [ "$mode" = alternatives ]; then
    update-alternatives --quiet --set "$alt_blas" "$openblas/libblas.so.3"
    update-alternatives --quiet --set "$alt_lapack" "$openblas/liblapack.so.3"
else
    export R_LD_LIBRARY_PATH="$openblas:$(R RHOME)/lib:$libdir"
fi
expect_blas openblas

echo "== tests under OpenBLAS, OPENBLAS_NUM_THREADS=1"
OPENBLAS_NUM_THREADS=1 bash "$root/tools/test.sh"

echo "== the searches under OpenBLAS against the reference BLAS"
Rscript "$root/tools/blas-compare.R" compare "$work/reference.rds" 1 4
