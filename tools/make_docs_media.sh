#!/usr/bin/env bash
# Makes the README's pictures over time from one boot run of 100 000 frames:
# a still of its video (the last frame) and the chart of its whole history.
# Usage: tools/make_docs_media.sh [BUILD_DIR]   (default: build; needs ambrel2-sim
# and ambrel2-video-still built there). Writes docs/boot-video-still.png and
# docs/boot-chart.png; the video itself stays in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
sim="$build/ambrel2-sim"
still="$build/ambrel2-video-still"
for program in "$sim" "$still"; do
  [ -x "$program" ] || { echo "make_docs_media: $program is not built" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp assets/*.bmp "$work/"

# The boot field is 64 cells; cbImageScale stretches it over the whole view
# (a view option: the history is the same as without it).
"$sim" --workdir "$work" --clock-ms-per-frame 20 --preset boot --seed 42 --set cbImageScale=on \
  --run 100000 --video "$work/boot.mp4" --plot docs/boot-chart.png --stats "$work/boot.csv"
"$still" "$work/boot.mp4" last docs/boot-video-still.png
echo "displayed frames: $(($(wc -l < "$work/boot.csv") - 1)); video $(du -h "$work/boot.mp4" | cut -f1)"
