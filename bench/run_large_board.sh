#!/usr/bin/env bash
# Times tolv on large generated boards against the least work any such tool must do
# on the same tree (read every FILES.BBS, list every file with its size and date),
# and measures tolv's peak memory. See bench/README.md.
#
# Usage: bench/run_large_board.sh [options]
#   --tolv PATH       use this tolv binary instead of building one
#   --build-dir DIR   where to build tolv (Release); default <repo>/build-large-board
#   --work DIR        where the boards go; default ${TMPDIR:-/tmp}/tolv-large-board
#   --sizes LIST      boards as AREASxFILES, blank-separated;
#                     default "50x100 500x1000 50x10000"
#   --runs N          timed runs per command (default 5), after one warm-up run
#   --reuse           keep a board from an earlier call when its size matches
#   --keep            leave the boards in place afterwards
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
tolv=""
build_dir="$repo/build-large-board"
work="${TMPDIR:-/tmp}/tolv-large-board"
sizes="50x100 500x1000 50x10000"
runs=5
reuse=0
keep=0

while [ $# -gt 0 ]; do
  case "$1" in
    --tolv) tolv=$2; shift 2 ;;
    --build-dir) build_dir=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --reuse) reuse=1; shift ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

for tool in hyperfine python3 /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "needs $tool" >&2; exit 2; }
done

mkdir -p "$work"
if [ -z "$tolv" ]; then
  echo "== building tolv (Release) in $build_dir"
  cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTOLV_TESTS=OFF -DTOLV_BENCHMARKS=OFF > "$work/cmake.log" 2>&1 ||
    { cat "$work/cmake.log" >&2; exit 1; }
  cmake --build "$build_dir" --target tolv > "$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; exit 1; }
  tolv="$build_dir/tolv"
fi
tolv=$(cd "$(dirname "$tolv")" && pwd)/$(basename "$tolv")
[ -x "$tolv" ] || { echo "no tolv binary at $tolv" >&2; exit 2; }

field() {  # field FILE KEY: the value of "KEY value" in a counts file
  awk -v key="$2" '$1 == key { print $2 }' "$1"
}

results="$work/results.txt"
: > "$results"

for size in $sizes; do
  areas=${size%x*}
  files=${size#*x}
  dir="$work/$size"
  if [ "$reuse" = 1 ] && [ -f "$dir/counts" ] &&
     [ "$(field "$dir/counts" areas)" = "$areas" ] &&
     [ "$(field "$dir/counts" files)" = "$((areas * files))" ]; then
    echo "== $size: reusing $dir"
  else
    echo "== $size: generating $areas areas of $files files in $dir"
    start=$(date +%s.%N)
    python3 "$here/make_board.py" "$dir" --areas "$areas" --files "$files"
    echo "   generated in $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
  fi
  shown=$(field "$dir/counts" shown)
  board="$dir/board"

  # One checked run first: tolv must end normally and count what the board holds.
  "$dir/restore.sh"
  (cd "$board" && /usr/bin/time -v "$tolv" > "$dir/tolv.console" 2> "$dir/tolv.time") || {
    echo "tolv failed on $size:"; tail -20 "$dir/tolv.console" "$dir/tolv.time"; exit 1; }
  peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$dir/tolv.time")
  counted=$(tail -n 2 "$board/ALLFILES.TXT" | head -n 1 | awk '{ print $1 }')
  if [ "$counted" != "$shown" ]; then
    echo "tolv counted $counted files on $size, the board shows $shown" >&2
    exit 1
  fi
  (cd "$board" && /usr/bin/time -v sh -c \
    "cat */FILES.BBS > /dev/null && find . -type f -printf '%f %s %TY\n' > '$dir/baseline.txt'" \
    2> "$dir/baseline.time")
  base_peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$dir/baseline.time")

  echo "== $size: timing ($runs runs each, FILES.BBS restored before every run)"
  hyperfine --style basic --warmup 1 --runs "$runs" \
    --prepare "$dir/restore.sh" \
    --export-json "$dir/hyperfine.json" \
    -n tolv "cd '$board' && '$tolv' > /dev/null" \
    -n baseline "cd '$board' && cat */FILES.BBS > /dev/null && find . -type f -printf '%f %s %TY\n' > '$dir/baseline.txt'" \
    -n baseline-tz "cd '$board' && cat */FILES.BBS > /dev/null && TZ=:/etc/localtime find . -type f -printf '%f %s %TY\n' > '$dir/baseline.txt'"

  python3 - "$dir/hyperfine.json" "$size" "$shown" "$peak_kb" "$base_peak_kb" >> "$results" <<'EOF'
import json, sys
path, size, shown, peak, base_peak = sys.argv[1:]
runs = {r["command"]: r for r in json.load(open(path))["results"]}
t, b, z = runs["tolv"], runs["baseline"], runs["baseline-tz"]
print(size, shown, t["median"], t["user"], t["system"], b["median"], b["user"], b["system"],
      peak, base_peak, z["median"])
EOF
done

echo
echo "== results (medians; times in seconds, memory in MB)"
python3 - "$results" <<'EOF'
import sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
head = ("board", "files shown", "tolv", "user", "sys", "baseline", "user", "sys",
        "tolv/base", "us/file", "tolv peak", "base peak", "base TZ set", "tolv/base TZ", "verdict")
table = []
per_file = {}
for size, shown, t, tu, ts, b, bu, bs, peak, bpeak, z in rows:
    shown = int(shown); t, b = float(t), float(b)
    ratio = t / b
    per_file[size] = t / shown
    peak_mb = int(peak) / 1024
    verdict = []
    if ratio > 1.5: verdict.append("time > 1.5x")
    if peak_mb >= 32: verdict.append("memory >= 32 MB")
    table.append((size, str(shown), "%.3f" % t, "%.3f" % float(tu), "%.3f" % float(ts),
                  "%.3f" % b, "%.3f" % float(bu), "%.3f" % float(bs), "%.2f" % ratio,
                  "%.2f" % (t / shown * 1e6), "%.1f" % peak_mb, "%.1f" % (int(bpeak) / 1024),
                  "%.3f" % float(z), "%.2f" % (t / float(z)), ", ".join(verdict) or "ok"))
widths = [max(len(h), *(len(r[i]) for r in table)) for i, h in enumerate(head)]
for row in (head,) + tuple(table):
    print("  ".join(c.rjust(w) for c, w in zip(row, widths)))
print()
print("verdict: against the baseline as given (TZ unset); 'base TZ set' is the same baseline")
print("with TZ=:/etc/localtime, where find no longer stats /etc/localtime for every file.")
if "50x100" in per_file and "50x10000" in per_file:
    scale = per_file["50x10000"] / per_file["50x100"]
    print()
    print("time per listed file, 50x10000 vs 50x100: %.2f us vs %.2f us = %.2fx (%s)"
          % (per_file["50x10000"] * 1e6, per_file["50x100"] * 1e6, scale,
             "ok" if scale <= 1.5 else "over 1.5x"))
EOF

if [ "$keep" = 0 ]; then
  for size in $sizes; do rm -rf "${work:?}/$size"; done
fi
