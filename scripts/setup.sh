#!/usr/bin/env bash
# Installs what ZEB needs to build and test (Debian packages), when missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  libncurses-dev ncurses-term
  libgtest-dev googletest
  clang libclang-rt-14-dev
  tmux bc sqlite3
  libdbd-xbase-perl
  nlohmann-json3-dev libcsv-dev
  jlha-utils
  libcairo2-dev libpango1.0-dev fonts-dejavu-core poppler-utils
  libchafa-dev libstb-dev
  libicu-dev
  groff-base
  python3-dbfread
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
