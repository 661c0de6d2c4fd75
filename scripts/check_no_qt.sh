#!/bin/sh
# Fails when any of the given libraries refers to a Qt symbol, and also when
# nm cannot read one of them: a check that did not look must not pass.
# Usage: check_no_qt.sh LIBRARY...
[ $# -gt 0 ] || { echo "check_no_qt.sh: no library given" >&2; exit 2; }
status=0
for lib in "$@"; do
  if ! symbols=$(nm -C --undefined-only "$lib"); then
    echo "check_no_qt.sh: nm could not read '$lib'" >&2
    exit 2
  fi
  if [ -z "$symbols" ]; then
    echo "check_no_qt.sh: '$lib' lists no symbols at all" >&2
    exit 2
  fi
  # Qt's classes (QImage, also as a parameter type) and its C-level names.
  found=$(printf '%s\n' "$symbols" | grep -E '(^|[^A-Za-z0-9_])(Q[A-Z][A-Za-z0-9]+|qt_[a-z_]+)')
  if [ -n "$found" ]; then
    echo "$lib refers to Qt:" >&2
    printf '%s\n' "$found" | head -n 20 >&2
    status=1
  else
    echo "$lib: no Qt symbols"
  fi
done
exit $status
