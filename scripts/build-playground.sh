#!/bin/sh
# scripts/build-playground.sh [WEB_ROOT]: builds the playground page into WEB_ROOT (default
# build/playground): the compiler as WebAssembly with em++ (in WEB_ROOT-wasm), then the page's
# bundle with esbuild. The node modules come from playground/package-lock.json (scripts/setup.sh).
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WEB=${1:-$ROOT/build/playground}
WASM_BUILD=$WEB-wasm
# Debian's emscripten runs its JavaScript helpers (acorn and others) from Debian's node module
# folders, which a node that is not Debian's does not search by itself.
export NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs${NODE_PATH:+:$NODE_PATH}
if [ ! -f "$WASM_BUILD/build.ninja" ]; then
    emcmake cmake -S "$ROOT/playground/wasm" -B "$WASM_BUILD" -G Ninja >/dev/null
fi
cmake --build "$WASM_BUILD" -j2
if [ ! -d "$ROOT/playground/node_modules/esbuild" ]; then
    echo "the playground's node modules are missing: run scripts/setup.sh" >&2
    exit 1
fi
node "$ROOT/playground/build.mjs" "$WEB" "$WASM_BUILD"
