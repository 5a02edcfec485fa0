#!/usr/bin/env bash
# Times what "/D" costs: one area of N new uploads added by "/U", with and without
# "/D", each upload a small ZIP with a FILE_ID.DIZ of five lines (made here with
# Python's zipfile). The difference divided by N is the cost of one read: a child
# process, libarchive and the cleaning. See bench/README.md.
#
# Usage: bench/run_uploads.sh [options]
#   --tolv PATH       use this tolv binary instead of building one
#   --build-dir DIR   where to build tolv (Release); default <repo>/build-large-board
#   --work DIR        where the board goes; default ${TMPDIR:-/tmp}/tolv-uploads
#   --count N         uploads in the area (default 1000)
#   --runs N          timed runs per command (default 5), after one warm-up run
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
tolv=""
build_dir="$repo/build-large-board"
work="${TMPDIR:-/tmp}/tolv-uploads"
count=1000
runs=5

while [ $# -gt 0 ]; do
  case "$1" in
    --tolv) tolv=$2; shift 2 ;;
    --build-dir) build_dir=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

for tool in hyperfine python3; do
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

board="$work/board"
rm -rf "$board"
mkdir -p "$board/UP"
echo "== making $count uploads in $board/UP"
python3 - "$board/UP" "$count" <<'EOF'
import sys, zipfile
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    diz = "".join(f"GAME {i:05d} line {n}: a fine game for the board\r\n" for n in range(1, 6))
    with zipfile.ZipFile(f"{folder}/G{i:07d}.ZIP", "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("README.TXT", "Read me first.\r\n" * 20)
        z.writestr("FILE_ID.DIZ", diz)
        z.writestr("GAME.EXE", bytes(range(256)) * 64)
EOF
for options in /U /U/D; do
  name=$(echo "$options" | tr -d /)
  printf 'AVAIL,LIST.TXT\r\nEXTDESC,|\r\nUPDATE,No description yet\r\nNOFILE,FILES.BBS\r\nAREA,Uploads,UP/,%s\r\n' \
    "$options" > "$board/$name.CFG"
done
: > "$board/UP/FILES.BBS"

cd "$board"
hyperfine --warmup 1 --runs "$runs" --export-markdown "$work/results.md" \
  --prepare ": > UP/FILES.BBS" \
  -n "/U ($count uploads)" "$tolv U.CFG > /dev/null" \
  -n "/U/D ($count uploads)" "$tolv UD.CFG > /dev/null"
described=$(grep -c '^| GAME' UP/FILES.BBS || true)
echo "== after the last /U/D run: $described continuation lines (expected $((count * 4)))"
cat "$work/results.md"
