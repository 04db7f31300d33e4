#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs what is asked:
#   ./build.sh          build only
#   ./build.sh test     build, then run every test (plain and sanitizer builds)
#   ./build.sh demo     build, then run the demo
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
          libsndfile1-dev libstb-dev libcairo2-dev libx11-dev libpng-dev fonts-roboto-unhinted
          xvfb x11-apps imagemagick libxtst-dev)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

JOBS=$(nproc)

configure_and_build() {  # dir, build type, sanitizers
  local dir=$1 type=$2 san=${3:-}
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DKAVR_SANITIZE="$san" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

stage() {  # name, command...
  local name=$1; shift
  local start=$SECONDS
  echo "== $name"
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}

run_tests() {  # dir, ctest label filter (optional)
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" "$@")
}

# The clip of plucked chords through the module, once as it starts and once driven hard with oversampling.
run_demo() {
  local host=build/aaxhost module=build/KAVR.aaxplugin
  mkdir -p out
  build/kavr_demo_clip out/clip.wav
  "$host" describe "$module"
  echo
  echo "defaults:"
  "$host" process "$module" out/clip.wav out/clip-defaults.wav --state-out out/clip-defaults.chunk
  echo "oversampling on, 40 dB of drive (Gain 1, Level 20), output raised 12 dB to make up the level:"
  "$host" process "$module" out/clip.wav out/clip-driven.wav \
    --set Oversampling=1 --set Gain=1 --set Level=20 --set Output=12 --state-out out/clip-driven.chunk
  echo
  echo "in $PWD/out/:"
  echo "  clip.wav (the input), clip-defaults.wav and clip-driven.wav (the results),"
  echo "  clip-defaults.chunk and clip-driven.chunk (the instances' state chunks)"
}

install_missing
stage "build" configure_and_build build RelWithDebInfo

case "${1:-}" in
  "") ;;
  test)
    stage "tests" run_tests build
    stage "build (address + undefined sanitizers)" configure_and_build build-asan Debug address
    stage "tests (address + undefined sanitizers)" run_tests build-asan
    stage "build (thread sanitizer)" configure_and_build build-tsan Debug thread
    stage "threaded tests (thread sanitizer)" run_tests build-tsan -L threads
    ;;
  demo)
    stage "demo" run_demo
    ;;
  *)
    echo "usage: $0 [test|demo]" >&2
    exit 2
    ;;
esac
