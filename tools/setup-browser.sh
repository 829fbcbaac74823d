#!/usr/bin/env bash
# Installs Debian's chromium, which the tests of fs_brush() drive headless,
# when it is missing. Needs root (apt-get); does nothing if chromium is
# already on the PATH.
set -eu
if command -v chromium >/dev/null 2>&1; then
    chromium --version
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "setup-browser.sh: chromium is missing and installing it needs root (apt-get)" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq chromium
chromium --version
