#!/usr/bin/env bash
# Installs into a prefix of its own and uses the installed programs as a user
# would: from an empty folder, with nothing of the source tree in reach.
# Usage: installed_programs.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "cmake --install"; }

files=(bin/ambrel2 bin/ambrel2-sim share/applications/ambrel2.desktop
       share/icons/hicolor/scalable/apps/ambrel2.svg
       share/man/man1/ambrel2.1 share/man/man1/ambrel2-sim.1 share/doc/ambrel2/LICENSE)
for picture in bg europe bars path bars32; do files+=("share/ambrel2/$picture.bmp"); done
for side in 16 32 48 64 128 256; do files+=("share/icons/hicolor/${side}x$side/apps/ambrel2.png"); done
for f in "${files[@]}"; do [ -s "$prefix/$f" ] || fail "not installed: $f"; done

# The video library sits in the library folder's ambrel2/, where the programs look.
video=$(find "$prefix" -name libambrel2-video.so)
[ -n "$video" ] && [[ "$video" == "$prefix"/lib*/ambrel2/libambrel2-video.so ]] ||
  fail "video library not installed in LIBDIR/ambrel2: '$video'"

# So does the drawing runner, which the runner starts for the window and charts.
drawing=$(find "$prefix" -name ambrel2-sim-draw)
[ -n "$drawing" ] && [[ "$drawing" == "$prefix"/lib*/ambrel2/ambrel2-sim-draw ]] && [ -x "$drawing" ] ||
  fail "drawing runner not installed in LIBDIR/ambrel2: '$drawing'"

# Installed programs are stripped; the build tree keeps its debug information.
for p in bin/ambrel2 bin/ambrel2-sim "${video#"$prefix"/}" "${drawing#"$prefix"/}"; do
  if readelf -S "$prefix/$p" | grep -q '\.debug_info'; then fail "$p is not stripped"; fi
done
readelf -S "$build/ambrel2-sim" | grep -q '\.debug_info' || fail "the build tree lost its debug information"

# The desktop entry: valid, its icon installed, one main category.
entry=$prefix/share/applications/ambrel2.desktop
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop entry invalid"
else
  echo "note: desktop-file-validate missing, entry checked by hand only"
fi
grep -qx 'Icon=ambrel2' "$entry" || fail "desktop entry names no icon ambrel2"
main=$(grep '^Categories=' "$entry" | tr ';=' '\n\n' |
       grep -cxE 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility' || true)
[ "$main" = 1 ] || fail "desktop entry has $main main categories"

# Man pages render without a warning.
for page in ambrel2 ambrel2-sim; do
  warnings=$(groff -k -man -Tutf8 -ww -z "$prefix/share/man/man1/$page.1" 2>&1)
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done

# From an empty folder, without XDG data folders: the pictures come from the prefix.
mkdir "$tmp/empty" "$tmp/with-pictures"
cp "$src"/assets/*.bmp "$tmp/with-pictures/"
args=(--clock-ms-per-frame 20 --preset default --seed 3 --run 40 --dump d.json --background bg.raw)
(cd "$tmp/empty" && XDG_DATA_DIRS=/nonexistent "$prefix/bin/ambrel2-sim" "${args[@]}" 2>err.txt) ||
  fail "installed runner failed: $(cat "$tmp/empty/err.txt")"
[ ! -s "$tmp/empty/err.txt" ] || fail "installed runner complained: $(cat "$tmp/empty/err.txt")"
(cd "$tmp/with-pictures" && XDG_DATA_DIRS=/nonexistent "$build/ambrel2-sim" "${args[@]}" 2>/dev/null) ||
  fail "runner with the pictures in its folder failed"
cmp -s "$tmp/empty/d.json" "$tmp/with-pictures/d.json" || fail "a different history on the installed pictures"
cmp -s "$tmp/empty/bg.raw" "$tmp/with-pictures/bg.raw" || fail "not the installed continent picture"
# The installed runner finds its video library, and only a video makes it load one.
(cd "$tmp/empty" && "$prefix/bin/ambrel2-sim" --preset boot --run 30 --video v.webm 2>err.txt) ||
  fail "installed runner wrote no video: $(cat "$tmp/empty/err.txt")"
[ -s "$tmp/empty/v.webm" ] || fail "installed runner wrote an empty video"
if ldd "$prefix/bin/ambrel2-sim" | grep -E 'libav|libsw'; then fail "the runner links FFmpeg"; fi
# The installed runner draws the window through the installed drawing runner,
# and loads no widget or chart library at start itself.
(cd "$tmp/empty" && "$prefix/bin/ambrel2-sim" --preset boot --run 3 --view w.png 2>err.txt) ||
  fail "installed runner drew no window: $(cat "$tmp/empty/err.txt")"
[ -s "$tmp/empty/w.png" ] || fail "installed runner wrote an empty window picture"
if ldd "$prefix/bin/ambrel2-sim" | grep -E 'libQt6(Widgets|Charts|Svg)'; then
  fail "the runner links widget or chart libraries"
fi

version=$("$prefix/bin/ambrel2-sim" --version)
[ "$("$prefix/bin/ambrel2" --version)" = "ambrel2 ${version#ambrel2-sim }" ] || fail "versions differ"
echo "installed programs: ok"
