#!/usr/bin/env bash
# Renders the desktop's main window on every wizard page, and the dialogs it shows, under a
# virtual X server, into build/screenshots/*.png for review; the Run page is shown after a real
# stamp run of small documents in a temporary folder. Settings stay in temporary XDG folders, so
# the user's own are never touched.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target numdesk_screenshots numerengine

out="$PWD/build/screenshots"
mkdir -p "$out"
rm -f "$out"/*.png
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
for name in XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR; do
  mkdir -m 700 "$home/$name"
  export "$name=$home/$name"
done
export QT_QPA_PLATFORM=xcb
# The Run page's run starts the engine built with it.
export NUMERENGINE_EXE="$PWD/build/release/numerengine/numerengine"
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
  ./build/release/numdesk/numdesk_screenshots "$out"
