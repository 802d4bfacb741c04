#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# Idempotent: apt-get runs only when something is missing.
# Usage: scripts/install-deps.sh [--clang]   (--clang, also spelt --fuzz, adds clang
# for the sanitizer tree and the fuzz tree)
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache mold pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libwxgtk3.2-dev libcairo2-dev libpango1.0-dev
  libsqlite3-dev libpugixml-dev
  libmsi-dev msitools wixl
  xvfb xauth fonts-dejavu-core libxfixes3 openbox
  poppler-utils gdb
)
if [[ "${1:-}" == "--clang" || "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-14-dev)
fi

list_missing() {
  missing=()
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
}

list_missing
if ((${#missing[@]})); then
  # Two set-ups started at once on a new machine take turns; the second
  # then finds everything installed.
  exec 9> "${TMPDIR:-/tmp}/tk-install-deps.lock"
  flock 9
  list_missing
fi
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  # Another apt (a system's own updates) may hold the package lists' lock
  # for a while: `apt-get update` does not wait for it, so ask again.
  for try in $(seq 60); do
    if $sudo apt-get update -q; then break; fi
    if ((try == 60)); then echo "apt-get update failed" >&2; exit 1; fi
    sleep 10
  done
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
fi
