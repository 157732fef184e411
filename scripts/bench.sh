#!/usr/bin/env bash
# Builds the benchmarks optimised, without sanitizers, in build/bench and runs the ones
# behind the editor's speed and memory goals with repetitions; prints one line per goal:
# the measured median, the baseline measured in the same run, their ratio, the goal and
# whether it is met. Every figure is the median of the repetitions. Beside each goal: how far
# its repetitions spread (their coefficient of variation) and how far it moved from the last
# run of this script on this checkout; the rows that spread or moved more than 15 % are named.
# Each benchmark program runs in a session of its own: whatever it leaves running is ended
# and named.
#
#   scripts/bench.sh [--reps N] [--all] [--no-build]
#     --reps N    repetitions of each benchmark (default 5)
#     --all       also run every other benchmark program (results in build/bench/results)
#     --no-build  use the benchmarks already built
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
reps=5
all=0
build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --reps) reps="$2"; shift 2 ;;
    --all) all=1; shift ;;
    --no-build) build=0; shift ;;
    *) echo "usage: $0 [--reps N] [--all] [--no-build]" >&2; exit 2 ;;
  esac
done

dir=build/bench
out=$dir/results
# A compiler cache, where there is one, may share objects between checkouts.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ "$build" = 1 ]; then
  # The whole-editor benchmark drives the editor on an X server of its own through XTest,
  # with and without an accessibility bus.
  scripts/install-deps.sh xvfb xdotool dbus-daemon dbus-bin at-spi2-core
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVA_SANITIZE=OFF "${launcher[@]}" >/dev/null
  targets=(--target tolvaeditor)
  for f in bench/*.cpp; do targets+=(--target "bench_$(basename "$f" .cpp)"); done
  cmake --build "$dir" -j "$(nproc)" "${targets[@]}" >/dev/null
fi
mkdir -p "$out"
rm -f "$out"/*.json "$out"/left_running.txt
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

# in_session NAME COMMAND...: the command in a session of its own (a background job of this
# script leads no process group, so setsid makes its session without a fork and its pid is
# the session's); whatever of the session is still there when it ends is named and ended.
in_session() {
  local name=$1 rc=0 sid left
  shift
  setsid "$@" &
  sid=$!
  wait "$sid" || rc=$?
  left=$(ps -o pid=,comm= -s "$sid" || true)
  if [ -n "$left" ]; then
    echo "$name:" $left >>"$out/left_running.txt"
    # shellcheck disable=SC2046
    kill -KILL $(echo "$left" | awk '{print $1}') 2>/dev/null || true
  fi
  return "$rc"
}
# run NAME PROGRAM FILTER [REPS]: the filtered benchmarks of a program, REPS (default reps)
# times, as JSON.
run() {
  in_session "$1" "$dir/bench/$2" --benchmark_filter="$3" --benchmark_repetitions="${4:-$reps}" \
    --benchmark_report_aggregates_only=true --benchmark_out_format=json \
    --benchmark_out="$out/$1.json" >/dev/null 2>"$out/$1.log" || { echo "$2 failed: see $out/$1.log" >&2; }
}
# Memory is read in a fresh process each time.
run_fresh() {
  for i in $(seq 1 "$reps"); do
    in_session "$1" "$dir/bench/$2" --benchmark_filter="$3" --benchmark_out_format=json \
      --benchmark_out="$out/$1.$i.json" >/dev/null 2>"$out/$1.$i.log" || { echo "$2 failed: see $out/$1.$i.log" >&2; }
  done
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# On a real display (an Xvfb the program starts itself, or the one it runs under).
run display bench_map_view_display 'BM_PageStepOnDisplay|BM_BlitViewOnDisplay'
# The same steps with the X server on a processor of its own, as a desktop's server runs.
TOLVA_BENCH_XCORE=apart run display_apart bench_map_view_display 'BM_PageStepOnDisplay$'
# And where the system places the program and the server (at least five times).
TOLVA_BENCH_XCORE=system run display_system bench_map_view_display 'BM_PageStepOnDisplay$' $((reps < 5 ? 5 : reps))
# The whole editor, started as a user starts it, scrolled through the X server: each program
# on a processor of its own, then where the system places them (at least five times).
run editor bench_editor_scroll 'BM_WholeEditorScroll'
TOLVA_BENCH_PLACE=system run editor_system bench_editor_scroll 'BM_WholeEditorScroll' $((reps < 5 ? 5 : reps))
run_fresh resident bench_map_view 'BM_ResidentScrolled999'
run compose bench_map_view 'BM_ReadFourViewAreas|BM_Compose200/0$'
run script bench_script_open '.'
run npc_table bench_npc_table_editor '.'
run compiled_map bench_compiled_map 'SaveLargestMap|WriteAndHashSameBytes'
run mod_file bench_mod_file 'BM_ModLoad|BM_BaselineFreadAndFill'
run list_a11y bench_list_accessibility '.'
# The same mod's list commands in the editor's window on an Xvfb, with a real accessibility
# bus and a tool listening on it, against the same with no bus.
run list_bus bench_list_bus 'BM_ManyMapsListCommands'
run undo bench_map_tools 'BM_RingMemory100WholeMapEdits/1'
run npcs bench_npc_preview 'TickAllNpcs$|DrawAllNpcs'
run open_mod bench_open_mod 'OpenSampleModWithEffects|ReadAndDecodeFilesWithEffects'
run_fresh pack_memory bench_mod_packer 'PackWithASoundAtItsLimit'
# The script editor left alone for 4 s, its caret blinking (each run takes that long).
run_fresh script_idle_0 bench_script_memory 'BM_ScriptIdleCpu/0'
run_fresh script_idle_1 bench_script_memory 'BM_ScriptIdleCpu/1'
run_fresh script_idle_2 bench_script_memory 'BM_ScriptIdleCpu/2'
# Each kind of file at its limit in its worst shape, opened in a process of its own.
for kind in MapProperties MapEntities/0 MapEntities/1 ModPictures MapPreviews PictureEditor/0 PictureEditor/1 PictureCopies/0 PictureCopies/1 \
            PictureCopies/2 StageTable/0 StageTable/1 MrmapBin/0 MrmapBin/1 \
            MusicTable/0 MusicTable/1 Settings/0 Settings/1; do
  run_fresh "limit_${kind//\//_}" bench_files_at_limits "BM_${kind%%/*}AtLimit${kind#"${kind%%/*}"}"
done
for kind in ModFile/0 ModFile/1 ModFile/2 ModFile/3 Character Song Instrument Music/0 Music/1 Music/2 \
            MusicLowRate/1 MusicLowRate/1000 PackerSettings \
            NpcTable TileTypes ClassicMod TableEditorOnMod/0 TableEditorOnMod/1 TableEditorOnMod/2 TableEditorOnMod/3 \
            TableEditorOnMod/4 TableEditorOnMod/5 TableEditorOnMod/6; do
  run_fresh "limitmod_${kind//\//_}" bench_files_at_limits_mod "BM_${kind%%/*}AtLimit${kind#"${kind%%/*}"}/"
done
# The same for the map files, tile types, compiled maps, scripts and command catalogues.
for kind in MapLayout/0 MapLayout/1 MapZones/0 MapZones/1 MapZones/2 TileTypes CompiledMap/0 CompiledMap/1 \
            CompiledMap/2 CompiledMap/3 Script/0 Script/1 Script/2 ScriptEventLookup/0 ScriptEventLookup/1 ScriptEventLookup/2 \
            Catalogue/0 Catalogue/1 TilesetPicker EntityProperties/0 EntityProperties/1 EntityProperties/2 \
            EntityProperties/3 EntityProperties/4 CrowdedCellClick; do
  run_fresh "limit_${kind//\//_}" bench_files_at_limits_maps "BM_${kind%%/*}AtLimit${kind#"${kind%%/*}"}"
done

if [ "$all" = 1 ]; then
  for f in bench/*.cpp; do
    grep -q 'benchmark/benchmark.h' "$f" || continue   # helper programs the benchmarks start
    name=$(basename "$f" .cpp)
    run "all_$name" "bench_$name" '.'
  done
fi
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$out" "$reps" "$dir/last_table.json" "$(( $(date +%s) - started ))" <<'PY'
import json, glob, os, statistics, sys, time
out, reps, last_path, took = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

def medians(name, aggregate="median"):
    """run name -> the median aggregate's record (or another aggregate's), from one JSON file."""
    path = os.path.join(out, name + ".json")
    if not os.path.exists(path):
        return {}
    rows = {}
    for b in json.load(open(path)).get("benchmarks", []):
        if b.get("aggregate_name", "median") == aggregate and not b.get("error_occurred"):
            rows[b.get("run_name", b["name"])] = b
    return rows

def spread(name, run, *keys):
    """The largest coefficient of variation of the figures (counters, or the time for None) of
    a run's repetitions."""
    b = medians(name, "cv").get(run)
    if b is None:
        return None
    vals = [b.get(k) if k else b.get("real_time") for k in keys]
    vals = [abs(v) for v in vals if v is not None]
    return max(vals) if vals else None


def ms(rows, run):
    b = rows.get(run)
    return None if b is None else b["real_time"] * unit[b.get("time_unit", "ns")]

def counter(rows, run, key):
    b = rows.get(run)
    return None if b is None else b.get(key)

def fresh_values(name, key):
    """A figure of each fresh process's run."""
    vals = []
    for path in sorted(glob.glob(os.path.join(out, name + ".*.json"))):
        for b in json.load(open(path)).get("benchmarks", []):
            if key in b:
                vals.append(b[key])
    return vals

def fresh(name, key):
    vals = fresh_values(name, key)
    return statistics.median(vals) if vals else None

def fresh_spread(name, key):
    vals = fresh_values(name, key)
    return statistics.pstdev(vals) / statistics.mean(vals) if len(vals) > 1 and statistics.mean(vals) else None

try:
    last = json.load(open(last_path))
except (OSError, ValueError):
    last = {}
now = {"when": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), "load": open("/proc/loadavg").read().split()[:3],
       "rows": {}}
lines = []
def row(what, value, base, goal_ratio=None, goal_abs=None, unit_s="ms", base_s=None, goal_s="", cv=None):
    if value is None or (base is None and goal_abs is None):
        lines.append((what, "missing", "", "", goal_s, "NOT RUN", "", ""))
        return
    ratio = value / base if base else None
    met = (ratio <= goal_ratio) if goal_ratio is not None else (value <= goal_abs)
    # What the goal is on: the ratio, or the figure itself.
    judged = ratio if goal_ratio is not None else value
    now["rows"][what] = judged
    before = last.get("rows", {}).get(what)
    moved = f"{(judged / before - 1) * 100:+.0f} %" if before else ""
    lines.append((what, f"{value:.3f} {unit_s}", base_s or (f"{base:.3f} {unit_s}" if base is not None else ""),
                  f"{ratio:.2f}x" if ratio is not None else "", goal_s, "met" if met else "NOT MET",
                  f"{cv * 100:.0f} %" if cv is not None else "", moved))

# Every goal is a ratio of two figures measured in the same run on this machine.
d = medians("display")
# A figure whose screen did not show a fresh compose's dots counts as not run.
shown = counter(d, "BM_PageStepOnDisplay", "screen_matches") == 1
view_alone = counter(d, "BM_PageStepOnDisplay", "cpu_ms_per_screen") if shown else None
view_cv = spread("display", "BM_PageStepOnDisplay", "cpu_ms_per_screen")
# The step's median against the median of the blits taken between its steps (same window,
# same size, same moment), the blit program's own median where that is missing; the X server
# on the program's processor, where a blit costs the same from run to run (the blit with the
# server apart swings with what else the machine runs).
row("page step on Xvfb (half a view), CPU per step", counter(d, "BM_PageStepOnDisplay", "cpu_ms_step_median") if shown else None,
    counter(d, "BM_PageStepOnDisplay", "cpu_ms_per_blit") or counter(d, "BM_BlitViewOnDisplay", "cpu_ms_blit_median"),
    goal_ratio=3, goal_s="<= 3x blit of the view",
    cv=spread("display", "BM_PageStepOnDisplay", "cpu_ms_step_median", "cpu_ms_per_blit"))
# The same step against the blits taken twenty in a row with no step between: a blit right
# after a step that moved the window's dots costs more than one after a blit.
row("page step on Xvfb against the blit alone", counter(d, "BM_PageStepOnDisplay", "cpu_ms_step_median") if shown else None,
    counter(d, "BM_BlitViewOnDisplay", "cpu_ms_blit_median"), goal_ratio=3, goal_s="<= 3x blit of the view",
    cv=max(filter(None, [spread("display", "BM_PageStepOnDisplay", "cpu_ms_step_median"),
                         spread("display", "BM_BlitViewOnDisplay", "cpu_ms_blit_median")]), default=None))
dt = medians("display_apart")
shown_t = counter(dt, "BM_PageStepOnDisplay", "screen_matches") == 1
row("the same, X server on a processor of its own", counter(dt, "BM_PageStepOnDisplay", "cpu_ms_step_median") if shown_t else None,
    counter(dt, "BM_PageStepOnDisplay", "cpu_ms_per_blit"), goal_ratio=3, goal_s="<= 3x blit of the view",
    cv=spread("display_apart", "BM_PageStepOnDisplay", "cpu_ms_step_median", "cpu_ms_per_blit"))
# The whole editor against its view alone placed alike: the editor and its X server each on a
# processor of their own against the view's program and its server so, and both where the
# system places them. (Where the server runs decides what showing the view costs: see the
# view's benchmark.)
view_apart = counter(dt, "BM_PageStepOnDisplay", "cpu_ms_per_screen") if shown_t else None
view_apart_cv = spread("display_apart", "BM_PageStepOnDisplay", "cpu_ms_per_screen")
dsy = medians("display_system")
view_placed = (counter(dsy, "BM_PageStepOnDisplay", "cpu_ms_per_screen")
               if counter(dsy, "BM_PageStepOnDisplay", "screen_matches") == 1 else None)
view_placed_cv = spread("display_system", "BM_PageStepOnDisplay", "cpu_ms_per_screen")
e = medians("editor")
we = "BM_WholeEditorScroll/iterations:1"
def ecv(*keys):
    return spread("editor", we, *keys)
row("whole editor: scroll on Xvfb, XTest clicks in the bars, CPU per screen against the view alone, each apart",
    counter(e, we, "cpu_ms_per_screen"), view_apart, goal_ratio=2, goal_s="<= 2x the view alone",
    cv=max(filter(None, [ecv("cpu_ms_per_screen"), view_apart_cv]), default=None))
row("whole editor: the same, first screen down against the later ones", counter(e, we, "cpu_ms_first_down"),
    counter(e, we, "cpu_ms_later_screens_median"), goal_ratio=1.5, goal_s="<= 1.5x the later screens",
    cv=ecv("cpu_ms_first_down", "cpu_ms_later_screens_median"))
row("whole editor: the same, first screen right against the later ones", counter(e, we, "cpu_ms_first_right"),
    counter(e, we, "cpu_ms_later_right_median"), goal_ratio=1.5, goal_s="<= 1.5x the later screens",
    cv=ecv("cpu_ms_first_right", "cpu_ms_later_right_median"))
plain, bus = counter(e, we, "cpu_ms_per_screen"), counter(e, we, "cpu_ms_per_screen_bus")
row("whole editor: the same with an accessibility bus on, per screen", bus, plain, goal_ratio=1.25,
    goal_s="<= 1.25x without a bus", cv=ecv("cpu_ms_per_screen_bus", "cpu_ms_per_screen"))
row("whole editor: resident after 5 screens down, 5 right", counter(e, we, "MB_after_scroll"), None,
    goal_abs=90.0, unit_s="MB", goal_s="<= 90 MB", cv=ecv("MB_after_scroll"))
# The same editor with its processes where the system places them, as on a user's machine.
es = medians("editor_system")
def scv(*keys):
    return spread("editor_system", we, *keys)
placed = counter(es, we, "cpu_ms_per_screen")
row("whole editor, placed by the system: CPU per screen against the view alone placed so", placed, view_placed,
    goal_ratio=2, goal_s="<= 2x the view alone",
    cv=max(filter(None, [scv("cpu_ms_per_screen"), view_placed_cv]), default=None))
row("whole editor, placed by the system: first screen down against the later ones",
    counter(es, we, "cpu_ms_first_down"), counter(es, we, "cpu_ms_later_screens_median"), goal_ratio=1.5,
    goal_s="<= 1.5x the later screens", cv=scv("cpu_ms_first_down", "cpu_ms_later_screens_median"))
row("whole editor, placed by the system: first screen right against the later ones",
    counter(es, we, "cpu_ms_first_right"), counter(es, we, "cpu_ms_later_right_median"), goal_ratio=1.5,
    goal_s="<= 1.5x the later screens", cv=scv("cpu_ms_first_right", "cpu_ms_later_right_median"))
named = counter(d, "BM_PageStepOnDisplayWithEntities", "screen_matches") == 1
row("scroll on Xvfb with ~50 named entities in view, per screen, against none",
    counter(d, "BM_PageStepOnDisplayWithEntities", "cpu_ms_per_screen") if named else None, view_alone,
    goal_ratio=1.5, goal_s="<= 1.5x no entities",
    cv=max(filter(None, [spread("display", "BM_PageStepOnDisplayWithEntities", "cpu_ms_per_screen"), view_cv]),
           default=None))
after, opened = fresh("resident", "MB_after_scroll"), fresh("resident", "MB_open")
row("resident after 5 screens down, 5 right", after, None, goal_abs=90.0, unit_s="MB",
    goal_s="<= 90 MB", cv=fresh_spread("resident", "MB_after_scroll"))
row("resident after opening the 999x999 map", opened, 77.0, goal_abs=85.0, unit_s="MB", base_s="today 77 MB",
    goal_s="~77 MB (<= 85)", cv=fresh_spread("resident", "MB_open"))
c = medians("compose")
row("compose 1920x1080 at zoom 1/2", ms(c, "BM_Compose200/0"), ms(c, "BM_ReadFourViewAreas"), goal_ratio=6,
    goal_s="<= 6x reading 4 view areas", cv=max(filter(None, [spread("compose", "BM_Compose200/0", None),
                                                               spread("compose", "BM_ReadFourViewAreas", None)]), default=None))
def both(name, a, b):
    return max(filter(None, [spread(name, a, None), spread(name, b, None)]), default=None)
sc = medians("script")
row("open 500 KB script to first frame", ms(sc, "BM_OpenScriptToFirstFrame"), ms(sc, "BM_QtOpenSameTextNoColouring"),
    goal_ratio=1.5, goal_s="<= 1.5x Qt open", cv=both("script", "BM_OpenScriptToFirstFrame", "BM_QtOpenSameTextNoColouring"))
n = medians("npc_table")
row("NPC table editor open, 408 types", ms(n, "OpenEditorAndWriteBackAllTypes"), ms(n, "BaselineSaveModFile"),
    goal_ratio=2, goal_s="<= 2x mod save", cv=both("npc_table", "OpenEditorAndWriteBackAllTypes", "BaselineSaveModFile"))
cm = medians("compiled_map")
row("compiled map save 999x999", ms(cm, "SaveLargestMap"), ms(cm, "WriteAndHashSameBytes"), goal_ratio=3,
    goal_s="<= 3x fwrite + grid hash", cv=both("compiled_map", "SaveLargestMap", "WriteAndHashSameBytes"))
mf = medians("mod_file")
row("mod file load", ms(mf, "BM_ModLoad"), ms(mf, "BM_BaselineFreadAndFill"), goal_ratio=3,
    goal_s="<= 3x fread + records filled", cv=both("mod_file", "BM_ModLoad", "BM_BaselineFreadAndFill"))
la = medians("list_a11y")
# 65,535 maps with a tool reading the map list after each change, against the same with no
# tool: the tool is given the shown lines only.
for run_name, what in (("BM_RefreshManyMaps", "65,535 maps: lists filled again, a screen reader reading"),
                       ("BM_ReorderMapsOpen", "65,535 maps: Reorder Maps opened, a screen reader reading")):
    row(what, ms(la, run_name + "/1"), ms(la, run_name + "/0"), goal_ratio=1.5, goal_s="<= 1.5x with no reader",
        cv=both("list_a11y", run_name + "/1", run_name + "/0"))
lb = medians("list_bus")
lbn = "BM_ManyMapsListCommands/iterations:1"
for key, what in (("save_ms", "Save"), ("reorder_ms", "Reorder Maplist, saved unchanged"), ("add_map_ms", "Add Map")):
    row("65,535 maps on Xvfb, a tool on the accessibility bus: " + what, counter(lb, lbn, key + "_bus"),
        counter(lb, lbn, key), goal_ratio=5, goal_s="<= 5x with no bus", cv=spread("list_bus", lbn, key + "_bus", key))
u = medians("undo")
row("undo ring, 100 whole-map random edits", counter(u, "BM_RingMemory100WholeMapEdits/1/iterations:1", "ring_MiB")
    or counter(u, "BM_RingMemory100WholeMapEdits/1", "ring_MiB"), 256.0, goal_abs=256.0, unit_s="MiB",
    base_s="goal 256 MiB", goal_s="<= 256 MiB",
    cv=spread("undo", "BM_RingMemory100WholeMapEdits/1/iterations:1", "ring_MiB")
    or spread("undo", "BM_RingMemory100WholeMapEdits/1", "ring_MiB"))
p = medians("npcs")
tick, draw24, draw32 = ms(p, "TickAllNpcs"), ms(p, "DrawAllNpcs/24"), ms(p, "DrawAllNpcs/32")
frame = None if None in (tick, draw24, draw32) else tick + max(draw24, draw32)
row("640 NPCs tick + draw, share of a 16 ms frame", frame, 16.0, goal_ratio=0.05, base_s="16 ms frame",
    goal_s="< 5 % (0.05x)", cv=max(filter(None, [spread("npcs", k, None) for k in
                                                 ("TickAllNpcs", "DrawAllNpcs/24", "DrawAllNpcs/32")]), default=None))
o = medians("open_mod")
row("mod open with sound effects", ms(o, "OpenSampleModWithEffects"), ms(o, "ReadAndDecodeFilesWithEffects"),
    goal_ratio=2.5, goal_s="<= 2.5x read+decode",
    cv=both("open_mod", "OpenSampleModWithEffects", "ReadAndDecodeFilesWithEffects"))
row("pack with a 256 MiB sound, growth of the peak memory", fresh("pack_memory", "peak_growth_MiB"), 256.0,
    goal_abs=16.0, unit_s="MiB", base_s="file 256 MiB", goal_s="<= 16 MiB, whatever the file",
    cv=fresh_spread("pack_memory", "peak_growth_MiB"))

for arg, what in (("0", "one line of <NOD at its limit"), ("1", "typical events at the limit"),
                  ("2", "one line of <NOD at its limit, caret at its end")):
    share = fresh("script_idle_" + arg, "cpu_share_percent")
    row("script editor idle with " + what + ": share of a processor", share, 1.0, goal_abs=1.0, unit_s="%",
        base_s="", goal_s="<= 1 %", cv=fresh_spread("script_idle_" + arg, "cpu_share_percent"))

# Files at their limits: open or refusal within a few seconds, memory a few times the file
# (pictures: within the mod's picture budget of 128 MiB).
for kind, what, mem_goal in (
        ("MapProperties", ".qvpr at its limit, 6-byte rows", None),
        ("MapEntities_0", ".qve of 65,535 entities on one cell", None),
        ("MapEntities_1", ".qve of 65,536 entities (refused)", None),
        ("ModPictures", "21 pictures of 8192x4096 in 127 KiB PNGs", 160.0),
        # One preview decoded at a time, out of the budget; what a frame keeps is a screen's.
        ("MapPreviews", "Map Properties on an 8192x4096 tileset and background", 160.0),
        ("PictureEditor_0", "background editor on an 8192x4096 PNG of 127 KiB", 160.0),
        ("PictureEditor_1", "the same, the rest of the budget taken (refused)", 160.0),
        # Beside the picture a save holds a row and the compressor; a resize holds the new
        # picture only where the budget has room for it beside the old one.
        ("PictureCopies_0", "save of an 8192x4096 picture (the whole budget)", 16.0),
        ("PictureCopies_1", "resize of it to 8192x2048 (refused: no room beside it)", 16.0),
        ("PictureCopies_2", "resize of a 4096x4096 picture to 8192x2048 (64 MiB left)", 68.0),
        ("StageTable_0", "stage.tbl import at its limit, rows of zeros", None),
        ("StageTable_1", "stage.tbl import at its limit, a map per row", None),
        ("MrmapBin_0", "mrmap.bin import at its limit, rows of zeros", None),
        ("MrmapBin_1", "mrmap.bin import at its limit, a map per row", None),
        ("MusicTable_0", "music.tbl import at its limit, names of zeros", None),
        ("MusicTable_1", "music.tbl import at its limit, a new name per row", None),
        ("Settings_0", "TolvaEditor.ini at its limit", None),
        ("Settings_1", "TolvaEditor.ini of 600 MiB (refused)", 4.0),
        ("MapLayout_0", ".qvm at its limit, 1024 x 1024 cells padded, Edit Map", None),
        ("MapLayout_1", ".qvm at its limit, 65535 x 65535 cells (refused)", None),
        ("MapZones_0", ".qvn at its limit, 65,536 zones of no free id, Edit Map", None),
        ("MapZones_1", ".qvn at its limit, checkerboard without a list, Edit Map", None),
        ("MapZones_2", ".qvn at its limit, checkerboard of 999 x 999, Compile", None),
        ("TileTypes", ".qva at its limit, Edit Map", None),
        # Beside the tileset (127.5 MiB) the picker's window at zoom 2 (510 MiB, what is on the
        # screen) and the map editor's own window and layers (Edit Map is in the row): the
        # picker paints the part shown from the tileset itself.
        ("TilesetPicker", "tileset picker on an 8192x4080 tileset: whole sheet, zoom 2, tile types", 127.5 + 510.0 + 32.0),
        ("CompiledMap_0", ".qvcm at its limit, the most empty properties a map holds, Extract", None),
        ("CompiledMap_1", ".qvcm at its limit, all script, Extract", None),
        ("CompiledMap_2", ".qvcm one byte over its limit (refused)", None),
        ("CompiledMap_3", ".qvcm at its limit of empty properties (refused)", None),
        ("Script_0", ".tsc at its limit, commands, open + syntax + text box", None),
        ("Script_1", ".tsc at its limit, event headers, open + syntax + text box", None),
        ("Script_2", ".tsc at its limit, one message line, open + syntax + text box", None),
        ("ScriptEventLookup_0", ".tsc at its limit, commands, event lookup", None),
        ("ScriptEventLookup_1", ".tsc at its limit, event headers, event lookup", None),
        ("ScriptEventLookup_2", ".tsc at its limit, one message line, event lookup", None),
        ("Catalogue_0", "3 catalogue files at their limit, shortest lines", None),
        ("Catalogue_1", "3 catalogue files at their limit, long command lines", None),
        ("EntityProperties_0", ".qvpr at its limit on one entity, Ctrl+C", None),
        ("EntityProperties_1", ".qvpr at its limit on one entity, Delete", None),
        ("EntityProperties_2", ".qvpr at its limit on one entity, Ctrl+Z of its Delete", None),
        ("EntityProperties_3", ".qvpr at its limit on one entity, Properties... and OK", None),
        ("EntityProperties_4", ".qvpr at its limit of distinct names on one entity, Properties... and OK", None),
        ("CrowdedCellClick", ".qve of 65,535 entities on one cell, a click on it", None)):
    secs, peak, size = fresh("limit_" + kind, "seconds"), fresh("limit_" + kind, "peak_growth_MiB"), fresh("limit_" + kind, "file_MiB")
    row(what + ": time", secs, 3.0, goal_abs=3.0, unit_s="s", base_s="", goal_s="<= 3 s",
        cv=fresh_spread("limit_" + kind, "seconds"))
    goal = mem_goal if mem_goal is not None else (4 * size if size is not None else None)
    row(what + ": peak memory growth", peak, goal, goal_abs=goal, unit_s="MiB", base_s="",
        goal_s=f"<= {goal:.1f} MiB" if goal is not None else "", cv=fresh_spread("limit_" + kind, "peak_growth_MiB"))

# The mod's other files at their limits, the same way (sound files stream: within 16 MiB
# whatever the file; a file of a few KiB: within 1 MiB).
for kind, what, mem_goal in (
        ("ModFile_0", "mod file at its limit, every list full, acts to the budget (full form)", None),
        ("ModFile_1", "the same in the release form", None),
        ("ModFile_2", "mod file of empty default properties at its limit (refused)", None),
        ("ModFile_3", "release mod file of 2-bit areas at its limit (refused)", None),
        ("Character", "character file: 255 animations of 65,535 falling keys", None),
        ("Song", "song at its limit, every track full", None),
        ("Instrument", "every sound effect's instrument at its limit, sound start", None),
        ("Music_0", "WAV at its limit, Play Music", 16.0),
        ("Music_1", "MP3 at its limit, Play Music", 16.0),
        ("Music_2", "OGG at its limit, Play Music", 16.0),
        ("MusicLowRate_1", "WAV of 7 KB claiming 1 Hz, Play Music, 3.5 s mixed (refused)", 1.0),
        ("MusicLowRate_1000", "WAV of 7 KB at 1000 Hz, Play Music, 3.5 s mixed", 4.0),
        ("PackerSettings", "ModPacker.cfg at its limit (a page or two whatever it holds)", 1.0),
        ("NpcTable", "npc.tbl import at the table limit", None),
        ("TileTypes", "TE_Tiles.ini at the table limit, empty lines", None),
        ("ClassicMod", "new mod from a classic mod, tables at their limit", None),
        # What the editors and list dialogs add to a mod of the longest lists: within half again its file.
        ("TableEditorOnMod_0", "Mod Settings on the mod file at its limit", 384.0),
        ("TableEditorOnMod_1", "the NPC table editor on the mod file at its limit", 384.0),
        ("TableEditorOnMod_2", "the bullet editor on the mod file at its limit", 384.0),
        ("TableEditorOnMod_3", "the weapon editor on the mod file at its limit", 384.0),
        ("TableEditorOnMod_4", "Reorder Maps on the mod file at its limit", 384.0),
        ("TableEditorOnMod_5", "Edit Area on the mod file at its limit", 384.0),
        ("TableEditorOnMod_6", "map properties on the mod file at its limit", 384.0)):
    name = "limitmod_" + kind
    secs, peak, size = fresh(name, "seconds"), fresh(name, "peak_growth_MiB"), fresh(name, "file_MiB")
    row(what + ": time", secs, 3.0, goal_abs=3.0, unit_s="s", base_s="", goal_s="<= 3 s",
        cv=fresh_spread(name, "seconds"))
    goal = mem_goal if mem_goal is not None else (4 * size if size is not None else None)
    row(what + ": peak memory growth", peak, goal, goal_abs=goal, unit_s="MiB", base_s="",
        goal_s=f"<= {goal:.1f} MiB" if goal is not None else "", cv=fresh_spread(name, "peak_growth_MiB"))

heads = ("goal", "median", "baseline", "ratio", "goal", "", "spread", "vs last run")
w = [max(len(str(l[i])) for l in lines + [heads]) for i in range(len(heads))]
print(f"medians of {reps} repetitions (the whole editor placed by the system: at least 5)")
for l in [heads] + lines:
    print("  ".join(str(l[i]).ljust(w[i]) for i in range(len(heads))).rstrip())

# Rows to read with care: repetitions that spread, and figures that moved since the last run.
limit = 0.15
spread_rows = [l[0] for l in lines if l[6] and float(l[6].split()[0]) > limit * 100]
print("repetitions spread more than 15 %: " + ("; ".join(spread_rows) if spread_rows else "none"))
if last.get("rows"):
    moved = [l[0] + f" ({l[7]})" for l in lines if l[7] and abs(float(l[7].split()[0])) > limit * 100]
    print(f"moved more than 15 % since the last run ({last.get('when')}, load {' '.join(last.get('load', []))}): "
          + ("; ".join(moved) if moved else "none"))
else:
    print("no earlier run to compare with")
left = os.path.join(out, "left_running.txt")
if os.path.exists(left):
    print("left running by the benchmarks, and ended: " + "; ".join(l.strip() for l in open(left) if l.strip()))
else:
    print("no process left running by the benchmarks")
print(f"took {took // 60} min {took % 60} s")
json.dump(now, open(last_path, "w"), indent=1)
PY
