#!/usr/bin/env bash
# Installs, from Debian's packages, what building and testing the project needs. Does nothing
# when everything is there already. Run as root (or with sudo available).
set -euo pipefail

packages=(
  cmake ninja-build g++ binutils pkgconf ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev libfmt-dev
  clang libclang-rt-14-dev valgrind graphviz locales
)
# The Windows cross build and its tests (scripts/windows.sh) need more.
if [ "${1:-}" = "--windows" ]; then
  packages+=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine64
    libunicorn-dev llvm lld)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done

run_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  run_as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive run_as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The host stand-in's tests read the measurement system of a United States locale.
if ! locale -a 2>/dev/null | grep -qx 'en_US.utf8'; then
  echo "Generating the en_US.UTF-8 locale"
  run_as_root localedef -i en_US -c -f UTF-8 en_US.UTF-8
fi
