#!/usr/bin/env bash
# Installs what is missing, builds, and starts balcao (arguments are passed on).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh --target balcao balcao-configdb
exec "${BUILD_DIR:-build}/app/balcao" "$@"
