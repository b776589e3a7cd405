#!/usr/bin/env bash
# Whole-program figures for both SDL 1.2 implementations, each run in a real
# window on its own Xvfb: CPU of the monitor and of the X server, peak memory,
# frames per second, start-up time and event-to-screen latency.
#
#   bench/measure.sh [build-dir]        (default: build)
#
# Environment: SECONDS_PER_RUN (10), REPEATS (3, for the CPU runs), CHANGES
# (1000), SEED (1), NO_BUILD=1 to use the build as it is, ONLY=<regex> to make
# only the runs whose label matches (e.g. ONLY=sdl2-defaults).
# Results go to <build-dir>/bench-results/: results.txt, one latency file per
# implementation, and latency.png when gnuplot is there (installed on demand). The runs
# labelled -x1, -x2, -x3 are the window at the desktop's scales, each beside the floor there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath -m "${1:-build}")
seconds=${SECONDS_PER_RUN:-10}
repeats=${REPEATS:-3}
changes=${CHANGES:-1000}
seed=${SEED:-1}

if [ -z "${NO_BUILD:-}" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target padwatch padwatch_measure bench_preload vpad_preload padwatch_bench bench_sdl_floor >/dev/null
fi

# The classic library, unpacked beside the build and never installed (the same folder the
# classic test runs use).
tests/support/fetch_classic_sdl.sh "$build/sdl12-classic"
classic_lib=$build/sdl12-classic/lib

out=$build/bench-results
mkdir -p "$out"
results=$out/results.txt
rm -f "$out"/latency-*.dat
: >"$results"

measure=$build/bench/padwatch_measure
timing=$build/bench/bench_preload.so
# shellcheck source=scripts/pad-preload.sh
. "$root/scripts/pad-preload.sh"
vpad=$(pad_preload "$build/tests/support/vpad_preload.so")
# The program itself in the pictures' folder, as the launcher starts it (which, with no terminal,
# stays as its parent to tell a failure on the desktop).
program=$build/padwatch

cat >"$out/idle.vpad" <<'EOF'
pad 2 6 0 0 bench pad
EOF
# Button 0 and axis 0 change on every frame.
cat >"$out/busy.vpad" <<'EOF'
pad 2 6 0 0 bench pad
at 1 button 0 0 1
at 1 axis 0 0 32767
at 2 button 0 0 0
at 2 axis 0 0 0
loop 2
EOF

# None of the user's own values of the settings the program fills in or the desktop signals it reads
# (a run's --env still sets one).
# shellcheck source=tests/support/checks.sh
. tests/support/checks.sh
own_env=()
for name in $program_fills $program_reads; do
  own_env+=(--unset "$name")
done
base=("${own_env[@]}" --workdir "$root/data" --env SDL_VIDEODRIVER=x11 --env SDL_AUDIODRIVER=dummy
      --env SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 --env BENCH_SEED="$seed")
# SDL2's own defaults, set explicitly, since the program fills in its own where they are unset:
# the OpenGL renderer, SDL2's first choice on X11, and an accelerated window surface.
sdl2_defaults=(--env SDL_RENDER_DRIVER=opengl --env SDL_FRAMEBUFFER_ACCELERATION=1 -- "$program")
# The pads are vpad_preload's evdev pads (after umockdev's preload), read by each library's own
# Linux driver; its trace times every run's frames and updates (the floor's too), and the timing
# preload, stacked last, adds to it.
compat_vpad=(--env LD_PRELOAD="$vpad:$timing")
classic_vpad=(--env LD_LIBRARY_PATH="$classic_lib" --env LD_PRELOAD="$vpad:$timing")

# A run whose monitor fails to start is tried once more; both show in the output.
run() {
  local label=$1; shift
  [[ $label =~ ${ONLY:-.} ]] || return 0
  echo "== $label" >&2
  for attempt in 1 2; do
    if "$measure" --label "$label" --log "$out/$label.log" "$@" | tee -a "$results"; then
      return
    fi
    echo "run $label failed (attempt $attempt): $(tail -n 3 "$out/$label.log.stderr" | tr '\n' ' ')" >&2
  done
}

# The CPU runs, each REPEATS times; the summary takes the median.
run_cpu() {
  local label=$1 k; shift
  for ((k = 1; k <= repeats; k++)); do
    run "$label#$k" --seconds "$seconds" "$@"
  done
}

for load in idle busy; do
  script=(--env VPAD_SCRIPT="$out/$load.vpad")
  run_cpu "compat-sdl2-defaults-$load" "${base[@]}" "${compat_vpad[@]}" "${script[@]}" "${sdl2_defaults[@]}"
  run_cpu "compat-own-$load" "${base[@]}" "${compat_vpad[@]}" "${script[@]}" -- "$program"
  run_cpu "classic-own-$load" "${base[@]}" "${classic_vpad[@]}" "${script[@]}" -- "$program"
done

# The library's share: the same window and loop drawing nothing, then one 1 x 1
# update a frame (which makes sdl12-compat present the whole window).
floor=$build/bench/bench_sdl_floor
# The program's own settings, GL library too: on SDL3 sdl12-compat would make the floor's window an
# OpenGL one otherwise, and the floor would carry Mesa.
sw=(--env SDL_RENDER_DRIVER=software --env SDL_FRAMEBUFFER_ACCELERATION=0 --env SDL_OPENGL_LIBRARY=/nonexistent/libGL.so.1)
for updates in 0 1; do
  run_cpu "floor-compat-updates$updates" "${base[@]}" "${sw[@]}" --env LD_PRELOAD="$vpad:$timing" -- "$floor" $updates
  run_cpu "floor-classic-updates$updates" "${base[@]}" --env LD_LIBRARY_PATH="$classic_lib" \
    --env LD_PRELOAD="$vpad:$timing" -- "$floor" $updates
done

# The window at the desktop's scale: the program as a desktop asking for k starts it (GDK_SCALE,
# which it turns into SDL12COMPAT_WINDOW_SCALING=k and nearest), beside the floor at the same
# scale; then what else sdl12-compat offers for presenting the enlarged window.
for scale in 1 2 3; do
  scaled=(--env "SDL12COMPAT_WINDOW_SCALING=$scale" --env SDL12COMPAT_SCALE_METHOD=nearest)
  for load in idle busy; do
    run_cpu "compat-own-$load-x$scale" "${base[@]}" "${compat_vpad[@]}" --env VPAD_SCRIPT="$out/$load.vpad" \
      --env GDK_SCALE=$scale -- "$program"
  done
  run_cpu "floor-compat-updates1-x$scale" "${base[@]}" "${sw[@]}" "${scaled[@]}" --env LD_PRELOAD="$vpad:$timing" -- "$floor" 1
  [ "$scale" -gt 1 ] || continue
  run_cpu "compat-linear-idle-x$scale" "${base[@]}" "${compat_vpad[@]}" --env VPAD_SCRIPT="$out/idle.vpad" \
    --env SDL12COMPAT_WINDOW_SCALING=$scale --env SDL12COMPAT_SCALE_METHOD=linear -- "$program"
  run_cpu "compat-opengl-idle-x$scale" "${base[@]}" "${compat_vpad[@]}" --env VPAD_SCRIPT="$out/idle.vpad" \
    "${scaled[@]}" --env SDL_RENDER_DRIVER=opengl --env SDL_FRAMEBUFFER_ACCELERATION=1 -- "$program"
  run_cpu "floor-compat-opengl-updates1-x$scale" "${base[@]}" "${scaled[@]}" --env SDL_RENDER_DRIVER=opengl \
    --env SDL_FRAMEBUFFER_ACCELERATION=1 --env LD_PRELOAD="$vpad:$timing" -- "$floor" 1
done

# shellcheck disable=SC2054  # the comma is in one word: the list of gaps
latency=(--mode latency --timeout $((changes / 10 + 60)) --env BENCH_CHANGES="$changes" --env BENCH_GAP_MS=20,40)
run compat-own-latency "${latency[@]}" --latency-out "$out/latency-compat.dat" "${base[@]}" \
  "${compat_vpad[@]}" --env VPAD_SCRIPT="$out/idle.vpad" -- "$program"
run classic-own-latency "${latency[@]}" --latency-out "$out/latency-classic.dat" "${base[@]}" \
  "${classic_vpad[@]}" --env VPAD_SCRIPT="$out/idle.vpad" -- "$program"

if [ ! -s "$out/latency-compat.dat" ] || [ ! -s "$out/latency-classic.dat" ]; then
  :  # no latency runs made, no plot
elif ! command -v gnuplot >/dev/null; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends gnuplot-nox \
    >/dev/null 2>&1 || echo "gnuplot-nox could not be installed; no plot" >&2
fi
if [ -s "$out/latency-compat.dat" ] && [ -s "$out/latency-classic.dat" ] && command -v gnuplot >/dev/null; then
  # Cumulative distributions: the share of changes shown within x ms.
  for name in compat classic; do
    for column in 1 2; do
      awk -v c=$column '$c >= 0 {print $c}' "$out/latency-$name.dat" | sort -g |
        awk '{v[NR]=$1} END {for (i = 1; i <= NR; i++) print v[i], 100 * i / NR}' >"$out/cdf-$name-$column.dat"
    done
  done
  gnuplot <<EOF
set terminal pngcairo noenhanced size 800,480 font ",10"
set output "$out/latency.png"
set title "Button change to screen, $changes changes at random moments (Xvfb)"
set xlabel "ms after the change"
set ylabel "changes shown (%)"
set key bottom right
set grid
set yrange [0:100]
plot "$out/cdf-compat-1.dat" using 1:2 with lines lw 2 title "sdl12-compat: SDL_UpdateRects", \
     "$out/cdf-compat-2.dat" using 1:2 with lines lw 2 dt 2 title "sdl12-compat: X server has the pixels", \
     "$out/cdf-classic-1.dat" using 1:2 with lines lw 2 title "classic SDL 1.2: SDL_UpdateRects", \
     "$out/cdf-classic-2.dat" using 1:2 with lines lw 2 dt 2 title "classic SDL 1.2: X server has the pixels"
EOF
  echo "plot: $out/latency.png" >&2
fi
# Median (and range) of the repeated CPU runs, one row per configuration.
summary=$out/summary.txt
awk '
  function field(name,   i) { for (i = 1; i <= NF; i++) if (index($i, name "=") == 1) return substr($i, length(name) + 2); return "" }
  function median(list,   n, v, i, j, t) {
    n = split(list, v, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
    lo[0] = v[1]; hi[0] = v[n]
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  field("monitor_cpu_pct") != "" {
    name = field("label"); sub(/#.*/, "", name)
    if (!(name in seen)) { seen[name] = 1; order[++count] = name }
    mon[name] = mon[name] " " field("monitor_cpu_pct"); x[name] = x[name] " " field("xserver_cpu_pct")
    tot[name] = tot[name] " " field("total_cpu_pct"); hwm[name] = hwm[name] " " field("vmhwm_kb")
    fps[name] = fps[name] " " field("fps"); start[name] = start[name] " " field("start_to_flip_ms")
    upf[name] = upf[name] " " field("monitor_us_per_frame")
  }
  END {
    printf "%-32s %-20s %-18s %-20s %-10s %-6s %-14s %s\n", "run", "monitor % (range)", "X % (range)", "both % (range)", "VmHWM kB", "fps", "start->flip ms", "us/frame (range)"
    for (k = 1; k <= count; k++) {
      n = order[k]
      m = median(mon[n]); ml = lo[0]; mh = hi[0]; xm = median(x[n]); xl = lo[0]; xh = hi[0]
      t = median(tot[n]); tl = lo[0]; th = hi[0]; h = median(hwm[n]); hh = hi[0]
      f = median(fps[n]); s = median(start[n]); u = median(upf[n]); ul = lo[0]; uh = hi[0]
      printf "%-32s %5.2f (%.2f-%.2f)   %4.2f (%.2f-%.2f)   %5.2f (%.2f-%.2f)   %-10s %-6.1f %-14.1f %.1f (%.1f-%.1f)\n", n, m, ml, mh, xm, xl, xh, t, tl, th, hh, f, s, u, ul, uh
    }
  }' "$results" >"$summary"
cat "$summary" >&2
echo "results: $results, summary: $summary" >&2
