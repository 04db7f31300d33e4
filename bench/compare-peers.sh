#!/usr/bin/env bash
# Times KAVR through aaxhost beside an open saturator with twofold oversampling run through lv2file, on the
# same 60-second 48 kHz stereo file. Every program runs pinned to one CPU (CPU=N to choose it, the last one
# by default); the cases take turns, one run of each per round, for RUNS rounds (9 by default), so that a
# change of the machine's load meets every case alike. The median user CPU time of each case is taken and
# each host's own plain-copy baseline is subtracted; the spread (slowest minus fastest run) says how noisy
# a case was. Both of KAVR's curves are measured, curve B through a state chunk (it has no host parameter).
# The CPU model and the instruction-set path KAVR takes on it head the table. Run by hand, not in CI.
set -euo pipefail
cd "$(dirname "$0")/.."

PEER_PACKAGES=(calf-plugins lv2file sox swh-lv2)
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
RUNS=${RUNS:-9}
CPU=${CPU:-$(($(nproc) - 1))}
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

# The default state with the saturation curve (the chunk's eighth value, after the 12-byte editor prefix)
# set to 1, curve B.
"$HOST" state "$MODULE" --out "$work/curve-b.chunk"
printf '\000\000\000\000\000\000\360\077' | dd of="$work/curve-b.chunk" bs=1 seek=$((12 + 7 * 8)) conv=notrunc \
  status=none

declare -A command
declare -A times
cases=()
add_case() {  # name, command...
  local name=$1; shift
  cases+=("$name")
  command[$name]=$(printf '%q ' "$@")
  times[$name]=""
}
add_case sox-copy sox "$work/in48.wav" "$work/out.wav"
add_case kavr-bypass-0 "$HOST" process "$MODULE" "$work/in48.wav" "$work/out.wav" --set Bypass=0
add_case kavr-1x-a "$HOST" process "$MODULE" "$work/in48.wav" "$work/out.wav"
add_case kavr-1x-b "$HOST" process "$MODULE" "$work/in48.wav" "$work/out.wav" --state-in "$work/curve-b.chunk"
add_case kavr-2x-a "$HOST" process "$MODULE" "$work/in48.wav" "$work/out.wav" --set Oversampling=1
add_case kavr-2x-b "$HOST" process "$MODULE" "$work/in48.wav" "$work/out.wav" --state-in "$work/curve-b.chunk" \
  --set Oversampling=1
add_case lv2file-copy lv2file -b 512 -i "$work/in48.wav" -o "$work/out.wav" "$COPY_PLUGIN"
add_case peer-2x lv2file -b 512 -i "$work/in48.wav" -o "$work/out.wav" "$PEER"
add_case peer-1x lv2file -b 512 -i "$work/in96.wav" -o "$work/out.wav" "$PEER"

# User CPU seconds to the millisecond (bash's own timer; /usr/bin/time gives hundredths, 3.5 ns per frame
# here).
TIMEFORMAT=%3U
for round in $(seq "$RUNS"); do
  for name in "${cases[@]}"; do
    { time eval "taskset -c $CPU ${command[$name]}" >/dev/null 2>&1; } 2>"$work/time"
    times[$name]+="$(tail -1 "$work/time") "
  done
  echo "round $round of $RUNS done" >&2
done

sorted() { printf '%s\n' ${times[$1]} | sort -g; }
declare -A median spread
for name in "${cases[@]}"; do
  median[$name]=$(sorted "$name" | sed -n "$(((RUNS + 1) / 2))p")
  spread[$name]=$(awk -v lo="$(sorted "$name" | head -1)" -v hi="$(sorted "$name" | tail -1)" \
    'BEGIN { printf "%.3f", hi - lo }')
done

net() { awk -v a="${median[$1]}" -v b="${median[$2]}" 'BEGIN { d = a - b; if (d < 0) d = 0; print d }'; }
ns_per_frame() { awk -v s="$1" -v f="$FRAMES" 'BEGIN { printf "%.1f", s * 1e9 / f }'; }
real_time() { awk -v s="$1" -v t="$SECONDS_OF_AUDIO" 'BEGIN { if (s > 0) printf "%.0f", t / s; else print "-" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

peer_2x=$(net peer-2x lv2file-copy)
peer_1x=$(net peer-1x lv2file-copy)

# The figures hold for this CPU and the instruction-set path the module takes on it (the same choice the
# benchmark program makes, which names it).
cpu_field() { grep -m1 "^$1\s*:" /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'; }
path=$(build/bench/kavr_bench_process --benchmark_filter=render_plain_copy --benchmark_min_time=0.001 \
  --benchmark_format=json 2>/dev/null | sed -n 's/.*"instruction set": "\(.*\)".*/\1/p')
echo "CPU model: $(cpu_field "model name") (family $(cpu_field "cpu family"), model $(cpu_field model))"
echo "KAVR's instruction-set path: ${path:-unknown}"
echo "CPU $CPU, $RUNS rounds, median user seconds; spread = slowest - fastest run"
printf '%-36s %10s %8s %13s %12s %7s\n' "case" "median s" "spread" "net ns/frame" "x real time" "ratio"
row() {  # label, case, baseline case (or ""), peer net seconds for the ratio (or "")
  local value=0
  [ -n "$3" ] && value=$(net "$2" "$3")
  local r=""
  [ -n "$4" ] && r=$(ratio "$value" "$4")
  printf '%-36s %10s %8s %13s %12s %7s\n' "$1" "${median[$2]}" "${spread[$2]}" "$(ns_per_frame "$value")" \
    "$(real_time "$value")" "$r"
}
row "sox copy (baseline)" sox-copy "" ""
row "lv2file copy (baseline)" lv2file-copy "" ""
row "KAVR, oversampling on, curve A" kavr-2x-a sox-copy "$peer_2x"
row "KAVR, oversampling on, curve B" kavr-2x-b sox-copy "$peer_2x"
row "peer saturator, 2x (48 kHz)" peer-2x lv2file-copy ""
row "KAVR, oversampling off, curve A" kavr-1x-a sox-copy "$peer_1x"
row "KAVR, oversampling off, curve B" kavr-1x-b sox-copy "$peer_1x"
row "peer saturator, 1x (96 kHz label)" peer-1x lv2file-copy ""
row "KAVR, Bypass 0 (net of sox copy)" kavr-bypass-0 sox-copy ""
