#!/usr/bin/env bash
# Installs what is missing, builds the desktop and the engine in release mode (into one
# folder) and starts the desktop with the given arguments: [file] [/stamp | /undo]
# [/pagecount N]. Relative paths among them name files in the caller's folder, so only the
# install and the build run in the repository's folder.
set -euo pipefail
repo=$(cd "$(dirname "$0")" && pwd)
(
  cd "$repo"
  ./scripts/install-deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target Numerel numerengine
)
exec "$repo/build/release/numerengine/Numerel" "$@"
