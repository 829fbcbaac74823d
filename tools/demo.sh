#!/usr/bin/env bash
# Installs the package (and what it needs) and runs the main job, writing the
# forward plots into the directory given as first argument (default fs-demo).
# FS_LIB names the library to install into (default: the first writable one).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
bash "$root/tools/devinstall.sh" ${FS_LIB:+"$FS_LIB"}
R_LIBS="${FS_LIB:-}${R_LIBS:+:$R_LIBS}" Rscript "$root/tools/demo.R" "${1:-fs-demo}"
