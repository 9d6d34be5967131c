# Sourced by the stamping benchmarks: installs what is missing, builds the release engine (and
# with BASELINE=REV the engine of that git revision, as BASELINE_ENGINE), generates the protocol
# module and the one-stamp page, and defines `fixture`. Sets `engine` and `work`.
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-3}" --target numerengine >/dev/null
engine=$PWD/build/release/numerengine/numerengine

work=$PWD/build/bench/stamp
mkdir -p "$work/proto"
protoc --proto_path=numerlib/src/server --python_out="$work/proto" numerlib/src/server/numerel.proto

# The inputs are made once and kept in the build folder (never committed).
fixture() { /usr/bin/python3 bench/stamp/make_fixtures.py "$@"; }
[[ -f $work/stamp.pdf ]] || fixture stamp "$work/stamp.pdf"

if [[ -n ${BASELINE:-} ]]; then
  base_src=$work/baseline-src
  rm -rf "$base_src"
  git worktree prune
  git worktree add --detach "$base_src" "$BASELINE" >/dev/null
  cmake -S "$base_src" -B "$work/baseline-build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$work/baseline-build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-3}" --target numerengine >/dev/null
  git worktree remove --force "$base_src"
  export BASELINE_ENGINE=$work/baseline-build/numerengine/numerengine
fi
