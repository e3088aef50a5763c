#!/bin/sh
# Installs what is missing, configures and builds. Sourced by ./run and ./test.
# BUILD_DIR (default build) and CMAKE_ARGS select another build, e.g. the sanitizer one.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

PACKAGES="cmake ninja-build g++ pkg-config libsdl2-dev libimgui-dev libstb-dev libgl-dev \
libgl1-mesa-dri libglu1-mesa libglu1-mesa-dev libjpeg62-turbo-dev libpng-dev libfreetype-dev \
libfontconfig-dev fonts-liberation libgtest-dev libgmock-dev libbenchmark-dev"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "installing:$missing"
    SUDO=""
    [ "$(id -u)" = 0 ] || SUDO=sudo
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get install -y --no-install-recommends $missing >/dev/null ||
        { $SUDO apt-get update >/dev/null && $SUDO apt-get install -y --no-install-recommends $missing >/dev/null; }
fi

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja $CMAKE_ARGS >/dev/null
fi
cmake --build "$BUILD_DIR" | grep -v -e '^\[' -e '^ninja: no work to do'  || true
# cmake --build's status is hidden by the filter above; ask again so a failure stops here
cmake --build "$BUILD_DIR" >/dev/null 2>&1 || { cmake --build "$BUILD_DIR"; exit 1; }
