#!/bin/sh
# wren's frame rate against the reference probe's vbo9 mode (the same scene by the shortest
# OpenGL path), alternating the two so that both see the same load on a shared machine.
# Both count a frame once it is rasterised. Usage, from the repository folder after a build:
#   bench/wren/compare_probe.sh [ROUNDS] [FRAMES] [PROBE_SOURCE]
# Prints each run's frame rate, then the medians and their ratio (wren / probe).
set -e
ROUNDS=${1:-4}
FRAMES=${2:-40}
PROBE_SOURCE=${3:-../shared/bench/terrain_probe.c}
BUILD=${BUILD_DIR:-build}
export SDL_VIDEODRIVER=offscreen
if [ ! -x "$BUILD/terrain_probe" ] || [ "$PROBE_SOURCE" -nt "$BUILD/terrain_probe" ]; then
    gcc -O2 -o "$BUILD/terrain_probe" "$PROBE_SOURCE" $(sdl2-config --cflags --libs) -lGL -lGLU -lm
fi
# Each probe run draws for PROBE_SECONDS (4) after its 1 s warm-up.
seconds=${PROBE_SECONDS:-4}
wren_fps=""
probe_fps=""
i=0
while [ $i -lt "$ROUNDS" ]; do
    w=$("$BUILD/bin/wren" --offscreen --bench --frames "$FRAMES" | sed -n 's/.*"fps":\([0-9.e+-]*\).*/\1/p')
    p=$("$BUILD/terrain_probe" vbo9 --seconds "$seconds" --size 640x480 | sed -n 's/.* fps=\([0-9.]*\) .*/\1/p')
    echo "round $((i + 1)): wren $w fps, probe $p fps"
    wren_fps="$wren_fps $w"
    probe_fps="$probe_fps $p"
    i=$((i + 1))
done
median() { printf '%s\n' $1 | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
mw=$(median "$wren_fps")
mp=$(median "$probe_fps")
echo "median: wren $mw fps, probe $mp fps, ratio $(awk -v w="$mw" -v p="$mp" 'BEGIN {printf "%.3f", w / p}')"
