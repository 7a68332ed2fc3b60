# The page: ludo.html with ludo.js, ludo.wasm and ludo.data (the fonts) in the build folder.
add_executable(ludo_web WebMain.cpp WebBoostJson.cpp)
set(_web ${LUDO_WEB_PREFIX}/lib)
# The static libraries by path, dependants first (a -l name would be taken for an emscripten port).
target_link_libraries(ludo_web PRIVATE ludo_app
  ${_web}/libSDL2_ttf.a ${_web}/libSDL2_image.a ${_web}/libSDL2_mixer.a ${_web}/libfreetype.a ${_web}/libpng16.a
  ${_web}/libz.a ${_web}/libSDL2.a ${_web}/libsodium.a)
set(_fonts /usr/share/fonts/truetype/dejavu)
target_link_options(ludo_web PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sMIN_WEBGL_VERSION=1 -sMINIFY_HTML=0
  # The WebGL extensions SDL's renderer does not use stay off: turning them all on costs the first frame
  # tens of milliseconds.
  -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0
  # SDL's sound resumes the page's audio at the first tap with these (a file: the names hold '$').
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_SOURCE_DIR}/WebLibraryFuncs.json
  "SHELL:--shell-file ${CMAKE_CURRENT_SOURCE_DIR}/WebShell.html"
  # The game's folder lives in the browser's storage (WebStorage.js).
  -lidbfs.js "SHELL:--pre-js ${CMAKE_CURRENT_SOURCE_DIR}/WebStorage.js" -sEXPORTED_RUNTIME_METHODS=FS
  # The page's file system holds the fonts at the paths the desktop looks in.
  "SHELL:--preload-file ${_fonts}/DejaVuSans.ttf@${_fonts}/DejaVuSans.ttf"
  "SHELL:--preload-file ${_fonts}/DejaVuSans-Bold.ttf@${_fonts}/DejaVuSans-Bold.ttf")
set_target_properties(ludo_web PROPERTIES OUTPUT_NAME ludo SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/WebShell.html;${CMAKE_CURRENT_SOURCE_DIR}/WebStorage.js")

# The network layer's probe page (used by tests/web): net-probe/ludo.html, so that
# `ludo-server --web-root build-web/net-probe` serves it at /.
add_executable(ludo_net_probe WebNetProbe.cpp)
target_link_libraries(ludo_net_probe PRIVATE ludo_services_net)
set_target_properties(ludo_net_probe PROPERTIES OUTPUT_NAME ludo SUFFIX .html
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/net-probe)
target_link_options(ludo_net_probe PRIVATE -sALLOW_MEMORY_GROWTH=1 -sMINIFY_HTML=0)

# The colour emoji: only the pictures the emoji table shows, cut from the system's font at build
# time (11 MB whole, under 200 KB cut), placed where the desktop looks for the whole font.
set(_emoji_table ${LUDO_SOURCE_ROOT}/src/render/art/EmojiTable.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_emoji_table})
file(READ ${_emoji_table} _table_text)
string(REGEX MATCH "kCodePoints{{[^;]*}};" _table_text "${_table_text}")
string(REGEX MATCHALL "0x[0-9A-Fa-f]+" _code_points "${_table_text}")
list(TRANSFORM _code_points REPLACE "^0x" "U+")
list(APPEND _code_points U+FE0F)  # the emoji presentation selector
list(JOIN _code_points "," _unicodes)
set(_noto /usr/share/fonts/truetype/noto)
set(_emoji_cut ${CMAKE_BINARY_DIR}/fonts/NotoColorEmoji.ttf)
add_custom_command(OUTPUT ${_emoji_cut}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts
  COMMAND /usr/bin/python3 -m fontTools.subset ${_noto}/NotoColorEmoji.ttf --unicodes=${_unicodes} --output-file=${_emoji_cut}
  DEPENDS ${_noto}/NotoColorEmoji.ttf ${_emoji_table}
  COMMENT "Cutting the emoji the game shows from the colour emoji font" VERBATIM)
add_custom_target(ludo_web_emoji DEPENDS ${_emoji_cut})
add_dependencies(ludo_web ludo_web_emoji)
target_link_options(ludo_web PRIVATE "SHELL:--preload-file ${_emoji_cut}@${_noto}/NotoColorEmoji.ttf")
set_property(TARGET ludo_web APPEND PROPERTY LINK_DEPENDS ${_emoji_cut})

# The start-up bench's floor (bench/web): a bare SDL2 page in bare/ludo.html, built with the same
# toolchain and libraries.
add_executable(ludo_bare_page ${LUDO_SOURCE_ROOT}/bench/web/BarePage.cpp)
target_link_libraries(ludo_bare_page PRIVATE ${_web}/libSDL2.a)
target_include_directories(ludo_bare_page SYSTEM PRIVATE ${LUDO_WEB_PREFIX}/include)
target_link_options(ludo_bare_page PRIVATE -sMIN_WEBGL_VERSION=1 -sMINIFY_HTML=0)
set_target_properties(ludo_bare_page PROPERTIES OUTPUT_NAME ludo SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bare)
