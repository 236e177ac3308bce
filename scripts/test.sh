#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (the
# windows' tests run offscreen, with no display and no person); then builds
# the suite again with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs it once more, failing on any report; then builds the widget-free
# libraries and their tests for Windows and runs those under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen

build=${BUILD_DIR:-$root/build-tests}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"
(cd "$build" && ctest --output-on-failure -j2 --timeout 300)

if [[ ${ODKAZNIK_SANITIZERS:-1} != 0 ]]; then
  sanitized=${SANITIZER_BUILD_DIR:-$root/build-sanitizers}
  flags="-O1 -g -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  cmake -S "$root" -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DODKAZNIK_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
  cmake --build "$sanitized"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd "$sanitized" && ctest --output-on-failure -j2 --timeout 600)
fi

# The widget-free core for Windows: built with MinGW-w64, its tests run
# under Wine in a Wine prefix of their own, made for this run and removed
# after it.
if [[ ${ODKAZNIK_WINDOWS:-1} != 0 ]]; then
  windows=${WINDOWS_BUILD_DIR:-$root/build-mingw}
  cmake -S "$root" -B "$windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DODKAZNIK_CORE_ONLY=ON
  cmake --build "$windows" -j2
  wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
  wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
  prefix=$(mktemp -d)
  export WINEPREFIX=$prefix WINEDEBUG=-all
  trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$prefix"' EXIT
  "$wine" wineboot --init
  (cd "$windows" && ctest --output-on-failure -j2 --timeout 900)
  "$wineserver" -k || true  # the prefix's own server, if it is still there
  trap - EXIT
  rm -rf "$prefix"
  unset WINEPREFIX
fi

# Each fuzz target briefly on its corpus.
if [[ ${ODKAZNIK_FUZZ_SECONDS:-10} != 0 ]]; then
  "$root/scripts/fuzz.sh" "${ODKAZNIK_FUZZ_SECONDS:-10}"
fi
