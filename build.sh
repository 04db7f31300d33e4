#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs what is asked:
#   ./build.sh          build only
#   ./build.sh test     build, then run every test (plain and sanitizer builds)
#   ./build.sh demo     build, then run the demo
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ binutils pkg-config clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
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

# What the demo runs, and nothing else of the plain build: the module, the host and the clip's program.
build_for_demo() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$JOBS" --target KAVR aaxhost kavr_demo_clip
}

# A stage is "name|command": the command's words are split on spaces. The stages of a run are planned
# first; should one fail, the last line names it and the stages that did not run.
PLANNED=()
CURRENT=""
run_stages() {  # stage...
  local entry
  PLANNED=()
  for entry in "$@"; do PLANNED+=("${entry%%|*}"); done
  for entry in "$@"; do
    CURRENT=${entry%%|*}
    PLANNED=("${PLANNED[@]:1}")
    local start=$SECONDS
    echo "== $CURRENT"
    # shellcheck disable=SC2086  # the command's words
    ${entry#*|}
    echo "== $CURRENT: $((SECONDS - start)) s"
  done
  CURRENT=""
}

report_failure() {
  local status=$?
  if [ "$status" -eq 0 ] || [ -z "$CURRENT" ]; then return; fi
  local rest="none"
  if [ ${#PLANNED[@]} -gt 0 ]; then rest=$(printf '%s, ' "${PLANNED[@]}"); rest=${rest%, }; fi
  echo "== FAILED: $CURRENT (status $status); not run: $rest"
}
trap report_failure EXIT

run_tests() {  # dir, ctest label filter (optional)
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" "$@")
}

# The validator in the stand-in host, every test at the highest strictness, against that build's module.
run_validate() {  # dir, validate options...
  local dir=$1; shift
  "$dir/aaxhost" validate "$dir/KAVR.aaxplugin" --strictness 10 "$@"
}

# The libFuzzer targets need clang; a build of their own, with nothing else in it.
FUZZ_SECONDS=30
build_fuzzers() {
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DKAVR_FUZZ=ON >/dev/null
  cmake --build build-fuzz -j "$JOBS" --target kavr_state_fuzzer kavr_host_fuzzer
}

# Seeds: the chunk of a new instance and of a driven one, each behind the byte that makes it a chunk of the
# plug-in's own (state fuzzer) or a state file (host fuzzer); and a validate command line.
seed_fuzzers() {
  local corpus=build-fuzz/corpus
  rm -rf "$corpus" && mkdir -p "$corpus/state" "$corpus/host" build-fuzz/crashes
  build/aaxhost state build/KAVR.aaxplugin --out "$corpus/default.chunk"
  build/aaxhost state build/KAVR.aaxplugin --out "$corpus/driven.chunk" --set Level=20 --set Oversampling=1 \
    --set Output=-40
  for chunk in default driven; do
    { printf '\0'; cat "$corpus/$chunk.chunk"; } >"$corpus/state/$chunk"
    { printf '\1'; cat "$corpus/$chunk.chunk"; } >"$corpus/host/$chunk"
  done
  printf '\6module\0--strictness\0008\0--sample-rates\00044100,48000\0--block-sizes\0000,1,512\0--only\0state' \
    >"$corpus/host/validate"
}

build_and_seed_fuzzers() {
  build_fuzzers
  seed_fuzzers
}

run_fuzzer() {  # target, corpus name
  build-fuzz/fuzz/"$1" -max_total_time="$FUZZ_SECONDS" -max_len=4096 -timeout=30 -rss_limit_mb=4096 \
    -artifact_prefix=build-fuzz/crashes/ -print_final_stats=1 "build-fuzz/corpus/$2" 2>&1 | tail -n 5
  return "${PIPESTATUS[0]}"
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

SETUP_STAGES=("packages|install_missing" "build|configure_and_build build RelWithDebInfo")
TEST_STAGES=(
  "tests|run_tests build"
  "validate (strictness 10)|run_validate build"
  "build (address + undefined sanitizers)|configure_and_build build-asan Debug address"
  "tests (address + undefined sanitizers)|run_tests build-asan"
  # Optimised, so that the validator's thousands of blocks take minutes, not tens of them.
  "build (thread sanitizer)|configure_and_build build-tsan RelWithDebInfo thread"
  "threaded tests (thread sanitizer)|run_tests build-tsan -L threads"
  "validate (thread sanitizer, strictness 10, no editor)|run_validate build-tsan --skip-gui"
  "build (fuzz targets, clang)|build_and_seed_fuzzers"
  "fuzz: state chunks (${FUZZ_SECONDS} s)|run_fuzzer kavr_state_fuzzer state"
  "fuzz: host command lines and state files (${FUZZ_SECONDS} s)|run_fuzzer kavr_host_fuzzer host"
)
case "${1:-}" in
  "") run_stages "${SETUP_STAGES[@]}" ;;
  test) run_stages "${SETUP_STAGES[@]}" "${TEST_STAGES[@]}" ;;
  demo) run_stages "packages|install_missing" "build (module, host, demo clip)|build_for_demo" "demo|run_demo" ;;
  *)
    echo "usage: $0 [test|demo]" >&2
    exit 2
    ;;
esac
