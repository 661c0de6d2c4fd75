#!/usr/bin/env sh
# Programs load FFmpeg only with the video library, on the first video: none
# of them may need it at start. The library itself must show FFmpeg, or the
# check would pass for want of finding anything.
# Usage: links_no_ffmpeg.sh VIDEO_LIBRARY PROGRAM...
set -eu
needs_ffmpeg() {
  out=$(ldd "$1") || { echo "FAIL: ldd cannot read $1" >&2; exit 1; }
  printf '%s\n' "$out" | grep -E '^[[:space:]]*lib(avcodec|avformat|avutil|swscale)\.so' >/dev/null
}
library=$1
shift
needs_ffmpeg "$library" || { echo "FAIL: $library shows no FFmpeg library" >&2; exit 1; }
for program in "$@"; do
  if needs_ffmpeg "$program"; then
    echo "FAIL: $program links FFmpeg at start:" >&2
    ldd "$program" | grep -E 'lib(av|sw)' >&2
    exit 1
  fi
done
echo "no FFmpeg at start in $# programs"
