# The browser build (LUDO_WEB, configured by scripts/web with emscripten's toolchain): the game's
# libraries and the `ludo_web` page, against the static libraries scripts/web builds into
# LUDO_WEB_PREFIX. The server, the tools, the benchmarks and the tests are desktop-only.
set(LUDO_WEB_PREFIX "$ENV{HOME}/.cache/ludo-vorlo-web/prefix" CACHE PATH "Where scripts/web installed the libraries")
if(NOT EXISTS ${LUDO_WEB_PREFIX}/lib/libSDL2.a)
  message(FATAL_ERROR "no browser libraries in ${LUDO_WEB_PREFIX}: run 'scripts/web libs' first")
endif()
set(LUDO_SKIP_DIRS server tools/ludo-sim tools/ludo-load bench tests/unit tests/journeys tests/integration tests/inprocess tests/e2e)
set(LUDO_WITH_BENCH OFF)

# pkg-config reads only the prefix's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${LUDO_WEB_PREFIX}/lib/pkgconfig:${LUDO_WEB_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# Boost is used header-only (Boost.JSON through one source file); see cmake/web/BoostConfig.cmake.
set(Boost_DIR ${CMAKE_CURRENT_LIST_DIR}/web CACHE PATH "Header-only Boost for the browser" FORCE)
# No threads in the page: the target exists so the libraries that name it configure.
add_library(Threads::Threads INTERFACE IMPORTED)
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# -Wshadow=local is GCC's spelling; clang (emscripten) has no such option.
get_property(_ludo_opts DIRECTORY PROPERTY COMPILE_OPTIONS)
list(REMOVE_ITEM _ludo_opts -Wshadow=local)
set_property(DIRECTORY PROPERTY COMPILE_OPTIONS ${_ludo_opts})
# EM_ASM blocks name their arguments $0, $1 (emscripten's own form).
add_compile_options(-Wno-dollar-in-identifier-extension)
# The prefix's headers (Boost among them) for every library, as /usr/include is on the desktop.
include_directories(SYSTEM ${LUDO_WEB_PREFIX}/include)
