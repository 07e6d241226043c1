# Cross-compiles the game to WebAssembly with Debian's emscripten, offline: never an emscripten
# port (they download). SDL2 and Bullet come from Debian's source packages, built by scripts/web.
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/WebToolchain.cmake -DGATECRASH_WEB_DEPS=...
set(EMSCRIPTEN_ROOT_PATH /usr/share/emscripten CACHE PATH "Debian's emscripten")
include(${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake)
