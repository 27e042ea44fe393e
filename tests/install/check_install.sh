#!/usr/bin/env bash
# usage: check_install.sh BUILD_DIR
# Installs the build, checks what the libraries export, and builds C programs against them as a host would: the
# README's example with inkcount alone, and a host of metafiles with inkcount_gdi alone, in both supported ways.
set -euo pipefail
here=$(dirname "$0")
root=$here/../..
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$1" --prefix "$prefix"
libdir=$(dirname "$(find "$prefix" -name libinkcount.so.1)")

diff <(nm -D --defined-only --format=just-symbols "$libdir/libinkcount.so" | sort) \
     <(printf 'VNT_%s\n' CreateHandle Initialize Process ReleaseHandle)
diff <(nm -D --defined-only --format=just-symbols "$libdir/libinkcount_gdi.so.1" | sort) \
     <(sed -n 's/^INKCOUNT_GDI_API [^ ]* \([A-Za-z]*\)(.*/\1/p' "$prefix/include/inkcount/gdi.h" | sort)

# compile NAME PACKAGE: builds $prefix/NAME.c with what pkg-config says of the package.
compile() {
  local flags
  read -ra flags < <(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs "$2")
  cc -std=c99 -Wall -Wextra -Wpedantic -Werror "$prefix/$1.c" "${flags[@]}" -o "$prefix/$1"
}

# The README's example ends, and prints the black dots of each page that the example host counts at FULL.
sed -n '/^```c$/,/^```$/{/^```/!p}' "$root/README.md" >"$prefix/readme.c"
compile readme inkcount
diff <(cd "$root" && LD_LIBRARY_PATH=$libdir timeout 60 "$prefix/readme" | grep '^page ') \
     <("$1/inkcount" --options ID_REDUCELEVEL=FULL "$root/samples/report.xps" | awk 'NF == 6 && $1 ~ /^[0-9]+$/ {
        print "page " $1 ": " $6 " black dots" }')

cp "$here/client.c" "$prefix/client.c"
compile client inkcount_gdi
LD_LIBRARY_PATH=$libdir "$prefix/client"

cmake -S "$here" -B "$prefix/project" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$prefix/project"
"$prefix/project/client"
