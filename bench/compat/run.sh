#!/usr/bin/env bash
# Every PDF at hand stamped by the engine of an older revision and by this tree's: prints the
# PDFs that the older one stamped and this one refuses, and fails when there is any.
#   bench/compat/run.sh [REV] [FOLDER...]     (REV defaults to 49a1723)
# The corpus is generated (see make_corpus.py) and joined by the PDFs that the repository
# keeps as files (the fuzzers' seeds) and the FOLDERs given (qpdf's test files, say).
# OLD_ENGINE and NEW_ENGINE take built engines instead of building them.
set -euo pipefail
cd "$(dirname "$0")/../.."
rev=${1:-49a1723}
shift || true

if [[ -z ${NEW_ENGINE:-} || -z ${OLD_ENGINE:-} ]]; then
  # The stamping benchmark's build: this tree's release engine and the one of $rev.
  BASELINE=$rev source bench/stamp/engine_build.sh
  NEW_ENGINE=${NEW_ENGINE:-$engine}
  OLD_ENGINE=${OLD_ENGINE:-$BASELINE_ENGINE}
fi
compat=$PWD/build/bench/compat
mkdir -p "$compat/proto"
protoc --proto_path=numerlib/src/server --python_out="$compat/proto" numerlib/src/server/numerel.proto

rm -rf "$compat/corpus" "$compat/fixtures"
/usr/bin/python3 bench/compat/make_corpus.py "$compat/corpus"
mkdir -p "$compat/fixtures"
git ls-files -z | while IFS= read -r -d '' file; do
  if [[ $(head -c 5 "$file" | tr -d '\0') == %PDF- ]]; then
    cp --parents "$file" "$compat/fixtures/" && mv "$compat/fixtures/$file" "$compat/fixtures/$file.pdf"
  fi
done

/usr/bin/python3 bench/compat/stamp_each.py "$OLD_ENGINE" "$NEW_ENGINE" "$compat/proto" \
  "$compat/corpus" "$compat/fixtures" "$@"
