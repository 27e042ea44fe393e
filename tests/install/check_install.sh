#!/usr/bin/env bash
# usage: check_install.sh BUILD_DIR
# Installs the build, checks what the libraries export, and builds a C program against them in both supported ways.
set -euo pipefail
here=$(dirname "$0")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$1" --prefix "$prefix"
libdir=$(dirname "$(find "$prefix" -name libinkcount.so.1)")

diff <(nm -D --defined-only --format=just-symbols "$libdir/libinkcount.so" | sort) \
     <(printf 'VNT_%s\n' CreateHandle Initialize Process ReleaseHandle)
diff <(nm -D --defined-only --format=just-symbols "$libdir/libinkcount_gdi.so.1" | sort) \
     <(sed -n 's/^INKCOUNT_GDI_API [^ ]* \([A-Za-z]*\)(.*/\1/p' "$prefix/include/inkcount/gdi.h" | sort)

read -ra flags < <(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs inkcount inkcount_gdi)
cc -std=c99 -Wall -Wextra -Wpedantic -Werror "$here/client.c" "${flags[@]}" -o "$prefix/client"
LD_LIBRARY_PATH=$libdir "$prefix/client"

cmake -S "$here" -B "$prefix/project" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$prefix/project"
"$prefix/project/client"
