# The browser build's libraries, under the same target names as cmake/Dependencies.cmake, so the
# engine and game link them unchanged. GATECRASH_WEB_DEPS holds what scripts/web prepared once per
# build folder: prefix/ (SDL2 built with emscripten) and src/bullet-* (Debian's Bullet sources).
set(GATECRASH_WEB_DEPS "${CMAKE_BINARY_DIR}/deps" CACHE PATH "SDL2 and Bullet prepared for the web")
set(GATECRASH_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(GATECRASH_BUILD_BENCH OFF CACHE BOOL "" FORCE)

# Header-only libraries through a folder of links to just their folders: the host's /usr/include
# itself would bring host libc headers into the wasm build.
set(web_headers "${CMAKE_BINARY_DIR}/web-headers")
file(MAKE_DIRECTORY ${web_headers})
foreach(lib nlohmann glm stb)
  if(NOT EXISTS ${web_headers}/${lib})
    file(CREATE_LINK /usr/include/${lib} ${web_headers}/${lib} SYMBOLIC)
  endif()
endforeach()

# What this emscripten's older libc++ lacks (cmake/web-include: <coroutine>, float std::to_chars).
add_library(web_shims INTERFACE)
target_include_directories(web_shims SYSTEM INTERFACE ${CMAKE_SOURCE_DIR}/cmake/web-include ${web_headers})
# The coroutines shim is the experimental header itself: its deprecation notice is known.
target_compile_options(web_shims INTERFACE -fexceptions -Wno-deprecated-experimental-coroutine)
target_link_options(web_shims INTERFACE -fexceptions)

add_library(glm::glm INTERFACE IMPORTED)
target_link_libraries(glm::glm INTERFACE web_shims)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_link_libraries(nlohmann_json::nlohmann_json INTERFACE web_shims)
add_library(stb_deps INTERFACE)
target_include_directories(stb_deps SYSTEM INTERFACE ${web_headers}/stb)
target_link_libraries(stb_deps INTERFACE web_shims)

# Bullet's three amalgamated sources are all the engine uses (float precision, as natively).
file(GLOB bullet_src LIST_DIRECTORIES true "${GATECRASH_WEB_DEPS}/src/bullet-*/src")
if(NOT bullet_src)
  message(FATAL_ERROR "no Bullet sources under ${GATECRASH_WEB_DEPS}/src: run scripts/web")
endif()
list(GET bullet_src 0 bullet_src)
add_library(bullet_web STATIC ${bullet_src}/btLinearMathAll.cpp ${bullet_src}/btBulletCollisionAll.cpp
                              ${bullet_src}/btBulletDynamicsAll.cpp)
target_include_directories(bullet_web SYSTEM PUBLIC ${bullet_src})
target_compile_options(bullet_web PRIVATE -O2 -w)
add_library(bullet_deps INTERFACE)
target_link_libraries(bullet_deps INTERFACE bullet_web)

set(sdl_prefix "${GATECRASH_WEB_DEPS}/prefix")
if(NOT EXISTS ${sdl_prefix}/lib/libSDL2.a)
  message(FATAL_ERROR "no SDL2 for the web under ${sdl_prefix}: run scripts/web")
endif()
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 SYSTEM INTERFACE ${sdl_prefix}/include/SDL2)
target_link_libraries(PkgConfig::SDL2 INTERFACE ${sdl_prefix}/lib/libSDL2.a)
# WebGL 2 is OpenGL ES 3.0; emscripten's GL library stands for both GLES and EGL.
add_library(PkgConfig::GLES INTERFACE IMPORTED)
target_link_options(PkgConfig::GLES INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
add_library(PkgConfig::EGL INTERFACE IMPORTED)
