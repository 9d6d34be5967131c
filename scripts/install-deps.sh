#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Numerel need.
# Only packages that are missing are installed; works as root or through sudo.
set -euo pipefail

packages=(
  # build tools
  build-essential cmake ninja-build pkg-config git ccache lld
  clang-16 libclang-rt-16-dev
  # libraries
  zlib1g-dev libprotobuf-dev protobuf-compiler libcli11-dev
  libspdlog-dev libfmt-dev libre2-dev nlohmann-json3-dev qt6-base-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # the desktop: Qt's platform plugins (offscreen for tests, xcb under Xvfb), a UI font, and
  # xdg-open, which shows help pages in the user's browser
  qt6-qpa-plugins xvfb xauth fonts-dejavu-core xdg-utils
  # lp, through which "Stamp and Print" hands the stamped document to the print service, and
  # img2pdf, which makes a stamped JPEG a PDF for it (a TIFF goes through libtiff-tools' tiff2pdf)
  cups-client img2pdf
  # image stamping and fonts
  imagemagick libtiff-tools fontconfig fonts-urw-base35 fonts-liberation fonts-wqy-zenhei
  ruby-prawn
  # independent checks used by the tests
  qpdf poppler-utils mupdf-tools python3 python3-pikepdf python3-fonttools python3-pil file
  # strace slows or fails chosen calls of an engine in the tests that race its saves
  strace
  # a print service of the tests' own, with a PDF printer, for "Stamp and Print" (the tests
  # start its scheduler themselves)
  cups-daemon cups-filters printer-driver-cups-pdf
  # peers and the protocol client of the stamping benchmark (bench/stamp)
  python3-pypdf python3-protobuf
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  as_root=()
else
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
