#!/usr/bin/env bash
# build_player.sh OUT: builds the web player once into the folder OUT (by default
# build-web/ in the source tree), for every native build tree to embed: a native build of
# the two build-time tools (OUT/tools), then the WebAssembly build (OUT/player, with
# emscripten). One build at a time holds OUT/lock; a build that is up to date does nothing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=${1:-$root/build-web}
mkdir -p "$out"
exec 9>"$out/lock"
flock 9
# emscripten's tools need Debian's Node.js modules (acorn), which another Node.js lacks.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
# The tools: a native build of the project without tests, taking only the two tools.
if [ ! -f "$out/tools/build.ninja" ]; then
  env -u CC -u CXX cmake -S "$root" -B "$out/tools" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTEXTSTAGE_TESTS=OFF -DTEXTSTAGE_WEB=OFF >/dev/null
fi
cmake --build "$out/tools" --target mkscript vgafont >/dev/null
if [ ! -f "$out/player/build.ninja" ]; then
  emcmake cmake -S "$root/hosts/web/player" -B "$out/player" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DTEXTSTAGE_HOST_TOOLS="$out/tools" >/dev/null
fi
cmake --build "$out/player"
