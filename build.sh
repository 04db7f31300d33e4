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
    build/kavr_demo "${@:2}"
    ;;
  *)
    echo "usage: $0 [test|demo]" >&2
    exit 2
    ;;
esac
