#!/usr/bin/env bash
# `cmake --install` into a temporary prefix, then the library as others use it from there: a C
# program built with pkg-config, a CMake project with find_package(Tessavo), and the Python module.
#   installed_library_test.sh CMAKE BUILD_DIR PYTHON PYTHON_DIR LIBDIR
set -euo pipefail
cmake=$1 build=$2 python=$3 python_dir=$4 libdir=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

test -L "$prefix/$libdir/libtessavo.so"
soname=$(objdump -p "$prefix/$libdir/libtessavo.so" | awk '/SONAME/ {print $2}')
[ "$soname" = libtessavo.so.1 ] || { echo "soname: $soname"; exit 1; }
# Only the API is exported.
if nm -D --defined-only "$prefix/$libdir/libtessavo.so" | awk '$2 ~ /[TDBR]/ {print $3}' | grep -v '^tessavo_'; then
  echo "symbols other than tessavo_* are exported"; exit 1
fi

cjpeg -quality 95 >"$work/in.jpg" < <(printf 'P6\n64 48\n255\n'; head -c $((64 * 48 * 3)) /dev/urandom)
# Below the picture's own size (about 4 KB), so that the library has to make it smaller.
target=$(($(stat -c %s "$work/in.jpg") * 3 / 4))
cat >"$work/fit.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
#include <tessavo/tessavo.h>
int main(int argc, char** argv) {
    static unsigned char in[1 << 20];
    FILE* file = fopen(argv[1], "rb");
    size_t size = fread(in, 1, sizeof in, file);
    fclose(file);
    tessavo_options* options = tessavo_options_new();
    tessavo_result* result = NULL;
    int code = tessavo_fit_jpeg(options, in, size, strtoull(argv[2], NULL, 10), &result);
    printf("%d %s %zu\n", code, tessavo_result_reason(result), tessavo_result_data_size(result));
    tessavo_result_free(result);
    tessavo_options_free(options);
    return 0;
}
C
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
cc -std=c99 -Wall -Werror -o "$work/fit" "$work/fit.c" $(pkg-config --cflags --libs tessavo) -Wl,-rpath,"$prefix/$libdir"
[ "$("$work/fit" "$work/in.jpg" 100)" = "-4 unreachable 0" ]
read -r code reason bytes < <("$work/fit" "$work/in.jpg" "$target")
[ "$code $reason" = "0 fits" ]
[ "$bytes" -lt "$target" ]
[ "$bytes" -gt 0 ]

mkdir "$work/project"
cp "$work/fit.c" "$work/project/fit.c"
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.22)
project(uses_tessavo C)
find_package(Tessavo 2 REQUIRED)
add_executable(fit fit.c)
target_link_libraries(fit PRIVATE Tessavo::tessavo)
CMAKE
"$cmake" -S "$work/project" -B "$work/project/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
"$cmake" --build "$work/project/build" >/dev/null
read -r code reason bytes < <("$work/project/build/fit" "$work/in.jpg" "$target")
[ "$code $reason" = "0 fits" ]

# The module from the prefix's package folder, finding the installed library by itself.
test -f "$prefix/$python_dir/tessavo.pyi"
PYTHONPATH=$prefix/$python_dir "$python" -c "
import sys, tessavo
assert tessavo.__file__.startswith('$prefix'), tessavo.__file__
result = tessavo.fit(open('$work/in.jpg', 'rb').read(), $target)
assert result.reason == 'fits' and len(result.data) < $target, result
"
echo "installed library: C, CMake and Python all fit the picture"
