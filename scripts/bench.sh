#!/usr/bin/env bash
# Sets up and builds the program and the benches (build/, the default RelWithDebInfo build),
# runs every bench under bench/ and prints one markdown table of their key figures.
#
#   bash scripts/bench.sh [--quick] [--no-build]
#
# --quick shortens every bench (for trying things out; the figures are noisier).
# --no-build uses what is in build/ as it is.
# Needs root: the serial and view benches run on virtual ports in a private namespace.
# Each bench's full output and the table are kept in build/bench-results/<date-time>/.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
build=1
for arg in "$@"; do
    case "$arg" in
        --quick) quick=1 ;;
        --no-build) build=0 ;;
        *)
            echo "usage: $0 [--quick] [--no-build]" >&2
            exit 2
            ;;
    esac
done
if ((EUID != 0)); then
    echo "bench: needs root (virtual serial ports, see tests/vserial/README.md)" >&2
    exit 1
fi
benches=()
for source in bench/bench_*.cpp; do
    benches+=("$(basename "$source" .cpp)")
done
if ((build)); then
    bash scripts/setup.sh
    # The program and the benches only, in the default build (RelWithDebInfo: -O2 -g).
    bash scripts/build.sh varnaline "${benches[@]}"
fi
# An empty cache entry means the default that CMakeLists.txt sets: RelWithDebInfo.
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' build/CMakeCache.txt)
build_type=${build_type:-RelWithDebInfo}
case "$build_type" in
    RelWithDebInfo | Release) ;;
    *) echo "bench: build/ is configured as $build_type; the figures are for that build" >&2 ;;
esac

out=build/bench-results/$(date +%Y%m%d-%H%M%S)
mkdir -p "$out"
export VL_BENCH_QUICK=$quick
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
failed=()

# run <log name> <command...>: shows the bench's output and keeps it.
run() {
    local name=$1
    shift
    echo "== $name: $*"
    local status=0
    timeout 900 "$@" 2>&1 | tee "$out/$name.log" || status=$?
    if ((status != 0)); then
        echo "== $name failed with status $status"
        failed+=("$name")
    fi
}

for name in "${benches[@]}"; do
    exe=build/bench/$name
    if [[ ! -x $exe ]]; then
        echo "== $name: not built ($exe missing)"
        failed+=("$name")
        continue
    fi
    case "$name" in
        bench_serial)
            # One process per part, so that each part's memory figure stands alone.
            run serial_flood "$exe" flood
            run serial_rtt "$exe" rtt
            run serial_eight "$exe" eight
            ;;
        bench_headless)
            # The program without a display, as a child on 32 virtual ports of the bench's own.
            run headless "$exe" build/varnaline
            ;;
        bench_program)
            run program "$exe" trickle flood rtt busy list
            ;;
        bench_startup)
            # The eight port entries name ports that exist: /dev/ttyV0 .. /dev/ttyV7.
            run startup tests/vserial/run_on_vports.sh 8 -- "$exe" build/varnaline
            ;;
        *)
            run "${name#bench_}" "$exe"
            ;;
    esac
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# Key figures from the lines "RESULT <key> <value> <unit>".
declare -A value unit
while read -r _ key val u; do
    value[$key]=$val
    unit[$key]=$u
done < <(cat "$out"/*.log | grep -a '^RESULT ' || true)

# v <key> [scale]: the figure, counts whole and others rounded to their size; "–" when a bench
# did not give it.
v() {
    local x=${value[$1]:-}
    if [[ -z $x ]]; then
        printf '–'
        return
    fi
    local whole=0
    case "${unit[$1]}" in bytes | frames | frames/s | runs | events | MB | B/s | s) whole=1 ;; esac
    awk -v x="$x" -v s="${2:-1}" -v whole=$whole 'BEGIN {
        x = x / s; a = x < 0 ? -x : x
        if (whole || a >= 100) printf "%.0f", x
        else if (a >= 10) printf "%.1f", x
        else if (a >= 1) printf "%.2f", x
        else printf "%.3f", x }'
}

cpu=$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)
table=$out/table.md
{
    echo "Measured $(date '+%Y-%m-%d %H:%M') on $(nproc) cores ($cpu), $(uname -sr)," \
        "build type $build_type$( ((quick)) && echo ', --quick'). Load average" \
        "(1, 5, 15 min): $load_before before, $load_after after."
    echo
    echo "| Measure | Result |"
    echo "| --- | --- |"
    echo "| Serial flood, $(v serial.flood.mb) MB into one port (hex display, receive text and file) | $(v serial.flood.throughput) MB/s, $(v serial.flood.cpu_per_mb) ms CPU per MB, $(v serial.flood.lost) bytes lost |"
    echo "| Auto-reply round trip, gap 10 ms: this program | median $(v rtt.program.median) ms, p99 $(v rtt.program.p99) ms ($(v rtt.program.unanswered) unanswered) |"
    echo "| Auto-reply round trip, gap 10 ms: minimal libserialport responder | median $(v rtt.minimal.median) ms, p99 $(v rtt.minimal.p99) ms |"
    echo "| Round trip, program / minimal responder | median $(v rtt.ratio.median) x, p99 $(v rtt.ratio.p99) x |"
    for c in local:"local virtual port" rfc2217:"through ser2net, RFC 2217" raw:"through ser2net, raw TCP"; do
        k=net.flood.${c%%:*}
        extra=""
        [[ ${c%%:*} == local ]] || extra=", ser2net $(v "$k.ser2net_cpu_per_mb") ms CPU per MB"
        echo "| Network flood from the device, ${c#*:} (hex display, receive text) | $(v "$k.throughput") MB/s, $(v "$k.cpu_per_mb") ms CPU per MB$extra, $(v "$k.lost") bytes lost |"
    done
    for c in local:"local virtual port" rfc2217:"through ser2net, RFC 2217" raw:"through ser2net, raw TCP"; do
        k=net.rtt.${c%%:*}
        echo "| Auto-reply round trip, gap 10 ms, ${c#*:} | median $(v "$k.median") ms, p99 $(v "$k.p99") ms ($(v "$k.unanswered") unanswered) |"
    done
    echo "| 8 ports at $(v serial.eight.rate) B/s each (921600 baud), $(v serial.eight.seconds) s | $(v serial.eight.cpu_per_port) % of a core per port, $(v serial.eight.lost) bytes lost |"
    for c in text:"text with line breaks" text_search:"text + active search" \
        hex:"unbroken hex" hex_search:"hex + active search"; do
        k=view.${c%%:*}
        echo "| View update, full receive text, a frame every 10 ms: ${c#*:} | median $(v "$k.median") / p99 $(v "$k.p99") / max $(v "$k.max") ms (CPU $(v "$k.cpu_median") / $(v "$k.cpu_p99") / $(v "$k.cpu_max") ms) |"
    done
    for c in text hex; do
        k=view.flood_$c
        echo "| Flood into a shown tab, $c display | $(v "$k.throughput") MB/s, $(v "$k.lost") bytes lost; input latency median $(v "$k.input_median") ms, p99 $(v "$k.input_p99") ms |"
    done
    echo "| Live plot, 8 series at 1000 lines/s into a shown tab: CPU without / with the plot | $(v plot.cpu_without) % / $(v plot.cpu_with) % of a core (plot $(v plot.cpu_plot) %; $(v plot.pictures_per_s) pictures/s, CPU per picture median $(v plot.picture_cpu_median) ms, p99 $(v plot.picture_cpu_p99) ms) |"
    echo "| Live plot: one picture alone, 8 series of 60,000 samples, 10 s / 60 s window | CPU median $(v plot.picture_10s_median) / $(v plot.picture_60s_median) ms |"
    echo "| Live plot: input latency with the plot on | median $(v plot.input_median) ms, p99 $(v plot.input_p99) ms (without: p99 $(v plot.input_p99_without) ms) |"
    echo "| Headless simulator: 32 ports in one process, each answering a script rule to a request every 100 ms (gap 10 ms) | program CPU $(v headless.sim.cpu) % of a core; round trip median $(v headless.sim.rtt_median) ms, p99 $(v headless.sim.rtt_p99) ms, max $(v headless.sim.rtt_max) ms ($(v headless.sim.unanswered) unanswered); resident $(v headless.sim.rss 1024) MB |"
    echo "| --replay through a script rule (CRC, state) | $(v headless.replay.fps) frames/s (start-up $(v headless.replay.startup) ms, taken out) |"
    echo "| Idle window, 8 port entries with tabs: CPU closed / open with lines polled every 100 ms / open, not polled | $(v lines.idle.cpu_closed) % / $(v lines.idle.cpu_open) % / $(v lines.idle.cpu_unpolled) % of a core (polling $(v lines.idle.cpu_polling) %) |"
    echo "| Reconnect after a replug (same and new name) | median $(v lines.reconnect.median) ms, p90 $(v lines.reconnect.p90) ms, max $(v lines.reconnect.max) ms ($(v lines.reconnect.failed) failed) |"
    echo "| Received text decoded for the view, $(v decoder.mb) MB of coloured UTF-8 log lines in 4 KiB frames: UTF-8 / bytes with colours on / bytes with everything off | $(v decoder.utf8.throughput) / $(v decoder.bytes.throughput) / $(v decoder.plain.throughput) MB/s, $(v decoder.utf8.cpu_per_mb) / $(v decoder.bytes.cpu_per_mb) / $(v decoder.plain.cpu_per_mb) ms CPU per MB (UTF-8 / bytes: $(v decoder.utf8_over_bytes) x) |"
    echo "| Plain rules (20) per received frame | median $(v rule.plain.median) µs, p99 $(v rule.plain.p99) µs |"
    echo "| Script rule (CRC protocol with state) per received frame | median $(v rule.script.median) µs, p99 $(v rule.script.p99) µs ($(v rule.script.unanswered) unanswered) |"
    echo "| Port list refresh, 8 cards | in place $(v list.refresh) µs CPU, reordered $(v list.reorder) µs CPU; $(v list.stream.refreshes_per_s) refreshes/s under $(v list.stream.events) events |"
    echo "| Start-up to a painted window (build/varnaline, Xvfb), empty data folder | median $(v startup.idle.shown) ms (min $(v startup.idle.shown_min), max $(v startup.idle.shown_max); mapped $(v startup.idle.mapped) ms; $(v startup.idle.runs) runs) |"
    echo "| Start-up to a painted window, 8 port entries | median $(v startup.idle8.shown) ms (min $(v startup.idle8.shown_min), max $(v startup.idle8.shown_max); mapped $(v startup.idle8.mapped) ms) |"
    echo "| Idle program: CPU (empty data folder / 8 port entries) | $(v startup.idle.idle_cpu) % / $(v startup.idle8.idle_cpu) % of a core |"
    echo "| Resident memory: idle program after start | $(v rss.idle 1024) MB |"
    echo "| Resident memory: idle program with 8 port entries | $(v rss.idle8 1024) MB |"
    echo "| The program under Xvfb: trickle at 92160 B/s (921600 baud), tab shown, recording on | $(v program.trickle.cpu) % of a core, $(v program.trickle.wakeups) wake-ups/s, $(v program.trickle.lost) bytes lost; window answers worst $(v program.trickle.answer_max) ms |"
    echo "| The program under Xvfb: flood of $(v program.flood.mb) MB, text display, tab shown, recording on | $(v program.flood.throughput) MB/s, $(v program.flood.cpu_per_mb) CPU s per MB, peak resident $(v program.flood.peak_rss 1024) MB, $(v program.flood.lost) bytes lost; window answers worst $(v program.flood.answer_max) ms |"
    echo "| The program under Xvfb: auto-reply round trip, gap 10 ms, timed at the device end | median $(v program.rtt.median) ms, p99 $(v program.rtt.p99) ms; minimal responder $(v program.rtt.minimal_median) / $(v program.rtt.minimal_p99) ms; ratio $(v program.rtt.ratio_median) x / $(v program.rtt.ratio_p99) x |"
    echo "| The program under Xvfb: 16 ports at 92160 B/s each, tabs shown, recording on | window answers median $(v program.busy.answer_median) ms, p99 $(v program.busy.answer_p99) ms, worst $(v program.busy.answer_max) ms; $(v program.busy.cpu) % of a core; $(v program.busy.lost) bytes lost |"
    echo "| The program under Xvfb: port list of 2,000 / 20,000 entries | painted after $(v program.list2000.shown) / $(v program.list20000.shown) ms, resident $(v program.list2000.rss 1024) / $(v program.list20000.rss 1024) MB; window answers while scrolling worst $(v program.list2000.scroll_answer_max) / $(v program.list20000.scroll_answer_max) ms |"
    echo "| Resident memory: after a $(v rss.flood_mb) MB flood (core, no view) | $(v rss.flood 1024) MB |"
    echo "| Resident memory: 8 open ports with full receive texts (core, no view) | $(v rss.eight 1024) MB |"
} >"$table"

echo
cat "$table"
echo
echo "Logs and table: $out"
if ((${#failed[@]})); then
    echo "bench: failed: ${failed[*]}" >&2
    exit 1
fi
