#!/usr/bin/env bash
# Installs what the build needs from Debian's packages (only what is missing), then configures and builds.
# Sourced by run.sh and test.sh: orvanne_setup_packages, orvanne_build <dir> <cmake options...>.
set -euo pipefail

orvanne_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# ccache (used when present) hashes paths relative to the clone, so that every clone shares one cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$orvanne_root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

orvanne_packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libx11-dev libwayland-dev libsndfile1-dev libflac-dev libsoxr-dev libpng-dev libfftw3-dev
  clang libclang-rt-14-dev
  scdoc dpkg-dev file man-db desktop-file-utils bash-completion
  libmosquitto-dev libsystemd-dev libtomlplusplus-dev libcli11-dev nlohmann-json3-dev
  mosquitto mosquitto-clients pulseaudio pulseaudio-utils openssl systemd
  slurm-wlm munge sox
  pulseaudio pulseaudio-utils
  espeak-ng sound-theme-freedesktop deepin-sound-theme yaru-theme-sound oxygen-sounds
  xvfb xdotool weston libdecor-0-plugin-1-cairo
)

orvanne_setup_packages() {
  local missing=() p
  for p in "${orvanne_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# orvanne_build <build dir> [cmake -D options...]: configures (again, if the directory holds a build, so that
# the options given are the ones it has), then builds incrementally.
orvanne_build() {
  local dir=$1; shift
  cmake -S "$orvanne_root" -B "$dir" -G Ninja "$@" >&2
  cmake --build "$dir" >&2
}
