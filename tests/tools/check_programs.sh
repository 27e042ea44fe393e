#!/usr/bin/env bash
# usage: check_programs.sh BUILD_DIR
# Runs the example host and dump_page as a user would.
set -euo pipefail
inkcount=$1/inkcount dump_page=$1/dump_page
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# refused MESSAGE COMMAND...: the command fails and says why.
refused() {
  if "${@:2}" >/dev/null 2>"$work/errors"; then echo "succeeded: ${*:2}"; exit 1; fi
  grep -F "$1" "$work/errors"
}

{ printf 'P6\n10 10\n255\n'; head -c 150 /dev/zero; head -c 150 /dev/zero | tr '\0' '\377'; } >"$work/half.ppm"
diff <("$inkcount" --options ID_COLORMODE=MONO "$work/half.ppm") - <<'END'
 page  coverage         cyan      magenta       yellow        black
    1    50.00%            0            0            0           49
total    50.00%            0            0            0           49
1 page counted
END
"$dump_page" "$work/half.ppm" 0 FULL "$work/dumped.ppm"
cmp "$work/half.ppm" "$work/dumped.ppm"

# words N...: each number as four bytes, the lowest first.
words() {
  local n
  for n; do printf "$(printf '\\x%02x' $((n & 255)) $((n >> 8 & 255)) $((n >> 16 & 255)) $((n >> 24 & 255)))"; done
}
# A metafile of 8 x 8 pixels: the black stock brush, no pen, and a rectangle over the left half.
{
  words 1 108 0 0 7 7 0 0 200 200 0x464D4520 0x10000 176 5 1 0 0 0 8 8 2 2 0 0 0 0 0
  words 37 12 0x80000004 37 12 0x80000008 43 24 0 0 4 8 14 20 0 16 20
} >"$work/half.emf"
diff <("$inkcount" --options ID_COLORMODE=MONO,ID_REDUCELEVEL=FULL "$work/half.emf") - <<'END'
 page  coverage         cyan      magenta       yellow        black
    1    50.00%            0            0            0           31
total    50.00%            0            0            0           31
1 page counted
END
"$dump_page" "$work/half.emf" 0 FULL "$work/emf.ppm" "$work/emf.pgm"
cmp "$work/emf.pgm" <(printf 'P5\n8 8\n255\n'; for _ in {1..8}; do printf '\2\2\2\2\377\377\377\377'; done)
refused 'page 2 of' "$inkcount" --pages 2 "$work/half.emf"

head -c 100 "$work/half.ppm" >"$work/cut.ppm"
refused 'ends before its last pixel' "$inkcount" "$work/cut.ppm"
refused 'cannot be opened' "$inkcount" "$work/absent"
refused 'page 2 of' "$inkcount" --pages 2 "$work/half.ppm"
refused 'usage:' "$inkcount" --pages none "$work/half.ppm"
refused 'is refused' "$dump_page" "$work/half.ppm" 1 FULL "$work/dumped.ppm"

# The library's diagnostics stay out of the table, which is the one that the README shows.
sample=$(dirname "$0")/../../samples/report.xps
diff <("$inkcount" "$sample") \
     <(sed -n '\|^\$ scripts/count samples/report.xps$|,/^```/{/^\$ \|^```/!p}' "$(dirname "$0")/../../README.md")
head -c 300 "$sample" >"$work/cut.xps"
refused 'page 1 of' "$inkcount" "$work/cut.xps"
