#!/usr/bin/env bash
# Times KAVR through aaxhost beside an open saturator with twofold oversampling run through lv2file, on the
# same 60-second 48 kHz stereo file, one run after the other. Each case runs five times; the median user CPU
# time is taken and each host's own plain-copy baseline is subtracted. Run by hand, not in CI.
set -euo pipefail
cd "$(dirname "$0")/.."

PEER_PACKAGES=(calf-plugins lv2file sox time swh-lv2)
missing=()
for p in "${PEER_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi

./build.sh >/dev/null
HOST=build/aaxhost
MODULE=build/KAVR.aaxplugin
PEER=http://calf.sourceforge.net/plugins/Saturator
COPY_PLUGIN=http://plugin.org.uk/swh-plugins/matrixStMS
RUNS=5
SECONDS_OF_AUDIO=60
FRAMES=$((SECONDS_OF_AUDIO * 48000))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Plucked chords and a little noise; the 96 kHz file holds the same samples under another rate, so the peer
# does not oversample it.
sox -n -r 48000 -c 2 -b 32 -e float -t raw "$work/audio.raw" \
  synth "$SECONDS_OF_AUDIO" pluck 110 pluck 165 pinknoise gain -6 remix 1,3 2,3 norm -3
sox -t raw -r 48000 -c 2 -b 32 -e float "$work/audio.raw" "$work/in48.wav"
sox -t raw -r 96000 -c 2 -b 32 -e float "$work/audio.raw" "$work/in96.wav"

# Median user seconds of RUNS runs of the command.
median_user_seconds() {
  local times=()
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -f "%U" -o "$work/time" "$@" >/dev/null 2>&1
    times+=("$(tail -1 "$work/time")")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((RUNS + 1) / 2))p"
}

declare -A median
run_case() {  # name, command...
  local name=$1; shift
  median[$name]=$(median_user_seconds "$@")
}

run_case sox-copy sox "$work/in48.wav" "$work/out.wav"
run_case kavr-bypass-0 "$HOST" process "$MODULE" "$work/in48.wav" "$work/out.wav" --set Bypass=0
run_case kavr-1x "$HOST" process "$MODULE" "$work/in48.wav" "$work/out.wav"
run_case kavr-2x "$HOST" process "$MODULE" "$work/in48.wav" "$work/out.wav" --set Oversampling=1
run_case lv2file-copy lv2file -b 512 -i "$work/in48.wav" -o "$work/out.wav" "$COPY_PLUGIN"
run_case peer-2x lv2file -b 512 -i "$work/in48.wav" -o "$work/out.wav" "$PEER"
run_case peer-1x lv2file -b 512 -i "$work/in96.wav" -o "$work/out.wav" "$PEER"

net() { awk -v a="${median[$1]}" -v b="${median[$2]}" 'BEGIN { d = a - b; if (d < 0) d = 0; print d }'; }
ns_per_frame() { awk -v s="$1" -v f="$FRAMES" 'BEGIN { printf "%.1f", s * 1e9 / f }'; }
real_time() { awk -v s="$1" -v t="$SECONDS_OF_AUDIO" 'BEGIN { if (s > 0) printf "%.0f", t / s; else print "-" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

kavr_2x=$(net kavr-2x sox-copy)
kavr_1x=$(net kavr-1x sox-copy)
kavr_bypass=$(net kavr-bypass-0 sox-copy)
peer_2x=$(net peer-2x lv2file-copy)
peer_1x=$(net peer-1x lv2file-copy)

printf '%-34s %14s %14s %14s %10s\n' "case" "median user s" "net ns/frame" "x real time" "ratio"
row() {  # label, case, net seconds, ratio
  printf '%-34s %14s %14s %14s %10s\n' "$1" "${median[$2]}" "$(ns_per_frame "$3")" "$(real_time "$3")" "$4"
}
row "sox copy (baseline)" sox-copy 0 ""
row "lv2file copy (baseline)" lv2file-copy 0 ""
row "KAVR, oversampling on" kavr-2x "$kavr_2x" "$(ratio "$kavr_2x" "$peer_2x")"
row "peer saturator, 2x (48 kHz)" peer-2x "$peer_2x" ""
row "KAVR, oversampling off" kavr-1x "$kavr_1x" "$(ratio "$kavr_1x" "$peer_1x")"
row "peer saturator, 1x (96 kHz label)" peer-1x "$peer_1x" ""
row "KAVR, Bypass 0 (net of sox copy)" kavr-bypass-0 "$kavr_bypass" ""
