#!/usr/bin/env bash
# Times tolv on large generated boards against the least work any such tool must do
# on the same tree (read every FILES.BBS, stat every file, write as many bytes as
# tolv's listings), on all cores and on one, and measures tolv's peak memory. See
# bench/README.md.
#
# Usage: bench/run_large_board.sh [options]
#   --tolv PATH       use this tolv binary instead of building one
#   --build-dir DIR   where to build tolv (clean Release); default <repo>/build-large-board
#   --work DIR        where the boards go; default ${TMPDIR:-/tmp}/tolv-large-board
#   --sizes LIST      boards as AREASxFILES, blank-separated;
#                     default "50x100 500x1000 50x10000"
#   --runs N          timed rounds (default 5) after a warm-up round; each round runs
#                     every command once
#   --cpu N           the processor of the single-core runs (default 0)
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
cpu=0
reuse=0
keep=0

while [ $# -gt 0 ]; do
  case "$1" in
    --tolv) tolv=$2; shift 2 ;;
    --build-dir) build_dir=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --runs) runs=$2; shift 2; [ "$runs" -ge 1 ] || { echo "--runs needs 1 or more" >&2; exit 2; } ;;
    --cpu) cpu=$2; shift 2 ;;
    --reuse) reuse=1; shift ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

for tool in hyperfine python3 /usr/bin/time taskset; do
  command -v "$tool" > /dev/null || { echo "needs $tool" >&2; exit 2; }
done

# With TZ unset, glibc's localtime looks at /etc/localtime again for every call, so
# find would stat it once per file. Cron jobs usually have TZ set; tolv and the limit
# both run with it.
zone=":/etc/localtime"

mkdir -p "$work"
if [ -z "$tolv" ]; then
  echo "== building tolv (clean Release) in $build_dir"
  cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTOLV_TESTS=OFF -DTOLV_BENCHMARKS=OFF > "$work/cmake.log" 2>&1 ||
    { cat "$work/cmake.log" >&2; exit 1; }
  cmake --build "$build_dir" --clean-first --target tolv > "$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; exit 1; }
  tolv="$build_dir/tolv"
fi
tolv=$(cd "$(dirname "$tolv")" && pwd)/$(basename "$tolv")
[ -x "$tolv" ] || { echo "no tolv binary at $tolv" >&2; exit 2; }

machine() {
  echo "== machine"
  echo "cpu: $(awk -F'\t*: ' '/^model name/ { n = $2 } /^cpu family/ { f = $2 }
    /^model\t/ { m = $2 } END { print n, "(family " f ", model " m ")" }' /proc/cpuinfo)"
  echo "nproc: $(nproc)  (single-core runs: taskset -c $cpu)"
  local group quota=""
  group=$(awk -F: '$2 == "" || $2 ~ /(^|,)cpu(,|$)/ { print $3; exit }' /proc/self/cgroup)
  if [ -f "/sys/fs/cgroup$group/cpu.max" ]; then
    quota="cpu.max $(cat "/sys/fs/cgroup$group/cpu.max")"
  elif [ -f "/sys/fs/cgroup/cpu$group/cpu.cfs_quota_us" ]; then
    quota="cfs_quota_us $(cat "/sys/fs/cgroup/cpu$group/cpu.cfs_quota_us")"
    quota="$quota / cfs_period_us $(cat "/sys/fs/cgroup/cpu$group/cpu.cfs_period_us")"
  fi
  echo "cgroup cpu quota: ${quota:-none found}"
  echo "memory: $(awk '/^MemTotal/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo)"
  echo "file system of $work: $(df -PT "$work" | awk 'NR == 2 { print $2, "on", $1 }')"
  echo "kernel: $(uname -r); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "tolv: $tolv ($(git -C "$repo" describe --always --dirty 2>/dev/null || echo '?'))"
}
machine | tee "$work/machine.txt"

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
  # Every timed run starts from the tree as generated: FILES.BBS put back, the
  # listings of tolv and of the limit gone, and everything on the disk.
  prepare="$dir/prepare.sh"
  printf '#!/bin/sh\nrm -f "%s/LIMIT.TXT" "%s/LIMIT.ANS"\nexec "%s/restore.sh"\n' \
    "$board" "$board" "$dir" > "$prepare"
  chmod +x "$prepare"

  # One checked run first: tolv must end normally and count what the board holds.
  # Its listings are what the limit writes again.
  "$prepare"
  (cd "$board" && TZ=$zone /usr/bin/time -v "$tolv" > "$dir/tolv.console" 2> "$dir/tolv.time") || {
    echo "tolv failed on $size:"; tail -20 "$dir/tolv.console" "$dir/tolv.time"; exit 1; }
  peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$dir/tolv.time")
  counted=$(tail -n 2 "$board/ALLFILES.TXT" | head -n 1 | awk '{ print $1 }')
  if [ "$counted" != "$shown" ]; then
    echo "tolv counted $counted files on $size, the board shows $shown" >&2
    exit 1
  fi
  mkdir -p "$dir/listings"
  cp "$board/ALLFILES.TXT" "$board/ALLFILES.ANS" "$dir/listings/"
  listing_bytes=$(cat "$dir/listings/ALLFILES.TXT" "$dir/listings/ALLFILES.ANS" | wc -c)

  old="cat */FILES.BBS > /dev/null && find . -type f -printf '%f %s %TY\n' > '$dir/baseline.txt'"
  limit="cat */FILES.BBS > /dev/null && find . -type f -printf '%f %s %TY\n' > '$dir/limit.txt'"
  limit="$limit && cat '$dir/listings/ALLFILES.TXT' > LIMIT.TXT"
  limit="$limit && cat '$dir/listings/ALLFILES.ANS' > LIMIT.ANS"
  "$prepare"
  (cd "$board" && TZ=$zone /usr/bin/time -v sh -c "$limit" 2> "$dir/limit.time")
  limit_peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$dir/limit.time")

  # The commands take turns, one run each per round, so that a machine whose speed
  # drifts (a shared one) slows them alike; the first round is a warm-up.
  echo "== $size: timing ($runs rounds after a warm-up, the tree put back before every run)"
  rm -f "$dir"/round-*.json
  for round in $(seq 0 "$runs"); do
    hyperfine --style none --runs 1 \
      --prepare "$prepare" \
      --export-json "$dir/round-$round.json" \
      -n tolv "cd '$board' && TZ='$zone' '$tolv' > /dev/null" \
      -n limit "cd '$board' && export TZ='$zone' && $limit" \
      -n tolv-1cpu "cd '$board' && TZ='$zone' taskset -c $cpu '$tolv' > /dev/null" \
      -n limit-1cpu "cd '$board' && export TZ='$zone' && taskset -c $cpu sh -c \"$limit\"" \
      -n baseline "cd '$board' && unset TZ && $old"
  done
  rm -f "$dir/round-0.json"

  python3 - "$dir" "$size" "$shown" "$peak_kb" "$limit_peak_kb" "$listing_bytes" \
    >> "$results" <<'EOF'
import glob, json, os, statistics, sys
folder, size, shown, peak, limit_peak, listing_bytes = sys.argv[1:]
rounds = [{r["command"]: r for r in json.load(open(path))["results"]}
          for path in sorted(glob.glob(os.path.join(folder, "round-*.json")))]
row = {"size": size, "shown": int(shown), "peak_kb": int(peak), "rounds": len(rounds),
       "limit_peak_kb": int(limit_peak), "listing_bytes": int(listing_bytes)}
for name in rounds[0]:
    wall = [r[name]["times"][0] for r in rounds]
    row[name] = {"median": statistics.median(wall), "min": min(wall), "max": max(wall),
                 "user": statistics.median(r[name]["user"] for r in rounds),
                 "system": statistics.median(r[name]["system"] for r in rounds)}
# The ratio of each round's pair, then their median: the verdict's figure.
for a, b in (("tolv", "limit"), ("tolv-1cpu", "limit-1cpu")):
    row[a + "/" + b] = statistics.median(r[a]["times"][0] / r[b]["times"][0] for r in rounds)
print(json.dumps(row))
EOF
done

echo
echo "== results (medians; times in seconds, memory in MB)"
python3 - "$results" <<'EOF'
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]

def show(head, table):
    widths = [max(len(h), *(len(r[i]) for r in table)) for i, h in enumerate(head)]
    for row in (head,) + tuple(table):
        print("  ".join(c.rjust(w) for c, w in zip(row, widths)))
    print()

s = lambda x: "%.3f" % x
head = ("board", "files shown", "listing MB", "tolv", "user", "sys", "limit", "user", "sys",
        "tolv/limit", "tolv 1 cpu", "limit 1 cpu", "ratio 1 cpu", "old base", "tolv/old",
        "tolv peak", "limit peak", "verdict")
table = []
per_file = {}
for r in rows:
    t, l, t1, l1, b = r["tolv"], r["limit"], r["tolv-1cpu"], r["limit-1cpu"], r["baseline"]
    ratio, ratio1 = r["tolv/limit"], r["tolv-1cpu/limit-1cpu"]
    per_file[r["size"]] = (t["median"] / r["shown"], t1["median"] / r["shown"])
    peak_mb = r["peak_kb"] / 1024
    verdict = []
    if ratio > 1.0: verdict.append("tolv > 1.0x limit")
    if ratio1 > 1.3: verdict.append("1 cpu > 1.3x")
    if peak_mb > 32: verdict.append("memory > 32 MB")
    table.append((r["size"], str(r["shown"]), "%.1f" % (r["listing_bytes"] / 1e6),
                  s(t["median"]), s(t["user"]), s(t["system"]),
                  s(l["median"]), s(l["user"]), s(l["system"]), "%.2f" % ratio,
                  s(t1["median"]), s(l1["median"]), "%.2f" % ratio1,
                  s(b["median"]), "%.2f" % (t["median"] / b["median"]),
                  "%.1f" % peak_mb, "%.1f" % (r["limit_peak_kb"] / 1024),
                  ", ".join(verdict) or "ok"))
show(head, table)
print("limit: cat every FILES.BBS, find -printf '%f %s %TY' of every file, and cat of the")
print("listings of a tolv run into two new files, with TZ set (tolv too). old base: cat and")
print("find as before, TZ unset, no listing bytes written. 1 cpu: under taskset -c.")
print("The ratios are medians of the ratios of the rounds, whose two runs follow each other.")
if "50x100" in per_file and "50x10000" in per_file:
    for i, label in enumerate(("all cores", "1 cpu")):
        big, small = per_file["50x10000"][i], per_file["50x100"][i]
        print("time per listed file (%s), 50x10000 vs 50x100: %.2f us vs %.2f us = %.2fx (%s)"
              % (label, big * 1e6, small * 1e6, big / small,
                 "ok" if big / small <= 1.2 else "over 1.2x"))
EOF

if [ "$keep" = 0 ]; then
  for size in $sizes; do rm -rf "${work:?}/$size"; done
fi
