#!/usr/bin/env bash
# Stamp runs through the engine pool with five engines and with one, on four generated lists:
#   small        300 PDFs of 1 to 20 pages
#   large        50 PDFs of 200 to 2,000 pages
#   interleaved  100 PDFs with 40 JPEGs spread between them
#   mixed        DOCUMENTS documents (default 300), a JPEG every fifth
#   many         10,000 PDFs of 2 pages (copies of one file), as a large stamp run sends them
# Each list runs ROUNDS times (default 3); the medians give the ratio five/one, documents/s
# and pages/s. With BASELINE=REV the same lists also run through the stamp run of that
# revision (built in build/bench/baseline), interleaved round by round with this build's, so
# that a machine shared with other work loads both alike; BASELINE_ENGINE=REV does the same
# with that revision's engine (built in build/bench/baseline-engine) under this stamp run.
# Each round also stamps the list through the main window (offscreen), as a user runs it: the
# row "gui" times that run with the desktop's five engines, its log drawn on the way (GUI=0
# leaves it out). At the end the machine's own scaling is measured (MACHINE=0 leaves it out).
# The engines run at the level the desktop gives them; NUMERENGINE_LOG=LEVEL runs them at
# another, and the output names it. The documents and the engines' journals lie under build/,
# on the disk: run it where the users' documents would lie, not on a memory filesystem.
#   [BASELINE=REV] [BASELINE_ENGINE=REV] [ROUNDS=N] [GUI=0] [LISTS="small large ..."] \
#     bench/runs/run.sh [DOCUMENTS]
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-300}
rounds=${ROUNDS:-3}
lists=${LISTS:-small large interleaved mixed}
gui=${GUI:-1}

./scripts/install-deps.sh >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release --target numerengine stamp_run_bench gui_run_bench machine_scaling >/dev/null
work=$PWD/build/bench/runs
sources=$work/sources
mkdir -p "$sources"
engine=$PWD/build/release/numerengine/numerengine

baseline_bench=
if [[ -n ${BASELINE:-} ]]; then
  base_src=$PWD/build/bench/baseline
  if [[ ! -d $base_src ]]; then git worktree add --detach "$base_src" "$BASELINE" >/dev/null; fi
  git -C "$base_src" checkout -q --detach "$BASELINE"
  (cd "$base_src" && cmake --preset release >/dev/null &&
    cmake --build --preset release --target stamp_run_bench >/dev/null)
  baseline_bench=$base_src/build/release/bench/stamp_run_bench
fi

baseline_engine=
if [[ -n ${BASELINE_ENGINE:-} ]]; then
  base_src=$PWD/build/bench/baseline-engine
  if [[ ! -d $base_src ]]; then git worktree add --detach "$base_src" "$BASELINE_ENGINE" >/dev/null; fi
  git -C "$base_src" checkout -q --detach "$BASELINE_ENGINE"
  (cd "$base_src" && cmake --preset release >/dev/null &&
    cmake --build --preset release --target numerengine >/dev/null)
  baseline_engine=$base_src/build/release/numerengine/numerengine
fi

pdf() {  # pdf NAME PAGES
  local file=$sources/$1.pdf
  [[ -f $file ]] || /usr/bin/python3 bench/make_large_pdf.py "$file" "$2" 8
  echo "$file"
}
jpeg() {  # jpeg NAME
  local file=$sources/$1.jpg
  [[ -f $file ]] || convert -size 1200x900 plasma:fractal "$file"
  echo "$file"
}

list_files() {
  local i
  case $1 in
    small) for ((i = 1; i <= 300; i++)); do pdf "small$i" $((i % 20 + 1)); done ;;
    large) for ((i = 1; i <= 50; i++)); do pdf "large$i" $((200 + (i * 37) % 1801)); done ;;
    interleaved)
      # 140 documents; document i is a JPEG when i * 40 / 140 steps past a whole number.
      for ((i = 1; i <= 140; i++)); do
        if (((i * 40) / 140 != ((i - 1) * 40) / 140)); then jpeg "photo$i"; else pdf "small$i" $((i % 20 + 1)); fi
      done ;;
    mixed)
      for ((i = 1; i <= count; i++)); do
        if ((i % 5 == 0)); then jpeg "photo$i"; else pdf "doc$i" $((i % 20 + 1)); fi
      done ;;
    many)
      local one
      one=$(pdf two-pages 2)
      mkdir -p "$sources/many"
      for ((i = 1; i <= 10000; i++)); do
        [[ -f $sources/many/$i.pdf ]] || cp "$one" "$sources/many/$i.pdf"
        echo "$sources/many/$i.pdf"
      done ;;
  esac
}

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work}
export QT_QPA_PLATFORM=offscreen

# The desktop's pool starts its engines at the level it gives them (warn); a level set in
# NUMERENGINE_LOG reaches the engines unchanged, and the output says so.
log_level_note() {
  if [[ -n ${NUMERENGINE_LOG+set} ]]; then
    echo "engines' log: NUMERENGINE_LOG=$NUMERENGINE_LOG, set for this run"
  else
    echo "engines' log: as the desktop starts them (warn)"
  fi
}

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
seconds_of() { sed -n "s/^$1: *\([0-9.]*\) s.*/\1/p"; }

printf '%-12s %5s %7s | %-9s %7s %9s %9s | %7s %7s\n' list docs pages build five/one docs/s pages/s 'one s' 'five s'
for list in $lists; do
  mapfile -t files < <(list_files "$list")
  declare -a five=() one=() base_five=() base_one=() engine_five=() engine_one=() gui_five=()
  pages=0
  for ((round = 1; round <= rounds; round++)); do
    out=$(./build/release/bench/stamp_run_bench "$engine" "$work/stamped" "${files[@]}")
    five+=("$(seconds_of 'five engines' <<<"$out")")
    one+=("$(seconds_of 'one engine' <<<"$out")")
    pages=$(sed -n 's/^pages: \([0-9]*\).*/\1/p' <<<"$out")
    if [[ -n $baseline_bench ]]; then
      out=$("$baseline_bench" "$engine" "$work/stamped" "${files[@]}")
      base_five+=("$(seconds_of 'five engines' <<<"$out")")
      base_one+=("$(seconds_of 'one engine' <<<"$out")")
    fi
    if [[ -n $baseline_engine ]]; then
      out=$(./build/release/bench/stamp_run_bench "$baseline_engine" "$work/stamped" "${files[@]}")
      engine_five+=("$(seconds_of 'five engines' <<<"$out")")
      engine_one+=("$(seconds_of 'one engine' <<<"$out")")
    fi
    if [[ $gui == 1 ]]; then
      # The window's settings stay in a folder of the benchmark's own.
      mkdir -p -m 700 "$work/gui-config"
      out=$(XDG_CONFIG_HOME=$work/gui-config NUMERENGINE_EXE=$engine \
        ./build/release/bench/gui_run_bench "$work/stamped" "${files[@]}" 2> >(grep -v QStandardPaths >&2))
      gui_five+=("$(seconds_of 'gui five engines' <<<"$out")")
    fi
  done
  row() {  # row BUILD FIVE_SECONDS ONE_SECONDS
    awk -v l="$list" -v d="${#files[@]}" -v p="$pages" -v b="$1" -v f="$2" -v o="$3" 'BEGIN {
      printf "%-12s %5d %7d | %-9s %7.2f %9.1f %9.1f | %7.2f %7.2f\n", l, d, p, b, o / f, d / f, p / f, o, f }'
  }
  row this "$(printf '%s\n' "${five[@]}" | median)" "$(printf '%s\n' "${one[@]}" | median)"
  if [[ -n $baseline_bench ]]; then
    row "$BASELINE" "$(printf '%s\n' "${base_five[@]}" | median)" "$(printf '%s\n' "${base_one[@]}" | median)"
  fi
  if [[ -n $baseline_engine ]]; then
    row "e:$BASELINE_ENGINE" "$(printf '%s\n' "${engine_five[@]}" | median)" \
      "$(printf '%s\n' "${engine_one[@]}" | median)"
  fi
  if [[ $gui == 1 ]]; then
    awk -v l="$list" -v d="${#files[@]}" -v p="$pages" -v f="$(printf '%s\n' "${gui_five[@]}" | median)" 'BEGIN {
      printf "%-12s %5d %7d | %-9s %7s %9.1f %9.1f | %7s %7.2f\n", l, d, p, "gui", "-", d / f, p / f, "-", f }'
  fi
  unset five one base_five base_one engine_five engine_one gui_five
done
log_level_note
echo "medians of $rounds rounds; cores: $(nproc); load: $(cut -d' ' -f1-3 /proc/loadavg)"
# What the machine allows five engines: the work a save is made of, in five processes at once.
if [[ ${MACHINE:-1} == 1 ]]; then
  echo
  ./build/release/bench/machine_scaling "$work/machine"
fi
