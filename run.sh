#!/usr/bin/env bash
# Installs what is missing, builds in release mode and runs the engine with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target numerengine
exec ./build/release/numerengine/numerengine "$@"
