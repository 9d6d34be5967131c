#!/usr/bin/env bash
# Installs what is missing, builds the desktop and the engine in release mode (into one
# folder) and starts the desktop with the given arguments: [file] [/stamp | /undo]
# [/pagecount N].
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target Numerel numerengine
exec ./build/release/numerengine/Numerel "$@"
