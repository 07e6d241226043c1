# Debian 12 packages only (scripts/setup.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(glm REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(Threads REQUIRED)

# Bullet in module mode: CMake's FindBullet gives absolute library paths but no target.
find_package(Bullet REQUIRED)
add_library(bullet_deps INTERFACE)
target_include_directories(bullet_deps SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(bullet_deps INTERFACE ${BULLET_LIBRARIES})

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(GLES REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
# make_sounds writes music and long effects as Ogg Vorbis (the game decodes them with stb_vorbis).
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
# The level validator's charts (PNG through the cairo driver, plplot-driver-cairo).
pkg_check_modules(PLPLOT REQUIRED IMPORTED_TARGET plplot)

# stb is header-only under /usr/include/stb.
add_library(stb_deps INTERFACE)
target_include_directories(stb_deps SYSTEM INTERFACE /usr/include/stb)

if(GATECRASH_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(GATECRASH_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
