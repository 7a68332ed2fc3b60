# The install step: `cmake --install build --prefix DIR` gives stripped programs in DIR/bin and their
# debug info apart, in DIR/bin/.debug (each program names its file with a GNU debug link, where gdb
# looks by itself). The server also packs as a Debian package: `cpack` in the build folder makes
# the server's package and its debug package (docs/OPERATIONS.md).
include(GNUInstallDirs)

find_program(LUDO_OBJCOPY NAMES objcopy)
find_program(LUDO_STRIP NAMES strip)

# ludo_install_program(TARGET COMPONENT): installs the program (COMPONENT), stripped, and its debug
# info (COMPONENT-debug).
function(ludo_install_program target component)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  if(NOT LUDO_OBJCOPY OR NOT LUDO_STRIP)
    message(STATUS "objcopy or strip not found: ${target} installs with its debug info")
    return()
  endif()
  set(debug ${CMAKE_BINARY_DIR}/debug-info/${target}.debug)
  set(script ${CMAKE_BINARY_DIR}/debug-info/split-${target}.cmake)
  file(WRITE ${script} "
set(program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${target}\")
file(MAKE_DIRECTORY \"${CMAKE_BINARY_DIR}/debug-info\")
foreach(step
    \"${LUDO_OBJCOPY};--only-keep-debug;--compress-debug-sections;\${program};${debug}\"
    \"${LUDO_STRIP};--strip-debug;--strip-unneeded;\${program}\"
    \"${LUDO_OBJCOPY};--add-gnu-debuglink=${debug};\${program}\")
  execute_process(COMMAND \${step} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR \"splitting the debug info off ${target} failed at: \${step}\")
  endif()
endforeach()
")
  install(SCRIPT ${script} COMPONENT ${component})
  install(FILES ${debug} DESTINATION ${CMAKE_INSTALL_BINDIR}/.debug COMPONENT ${component}-debug OPTIONAL)
endfunction()

if(NOT LUDO_UNIT_ONLY AND NOT LUDO_WEB)
  if(TARGET ludo-server)
    ludo_install_program(ludo-server server)
  endif()
  foreach(program ludo ludo-sim ludo-load)
    if(TARGET ${program})
      ludo_install_program(${program} game)
    endif()
  endforeach()

  set(CPACK_PACKAGE_NAME ludo-vorlo)
  set(CPACK_PACKAGE_VENDOR "Ludo Vorlo")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_CONTACT "Ludo Vorlo operators <ops@ludo-vorlo.invalid>")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL server server-debug)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_SERVER_PACKAGE_NAME ludo-vorlo-server)
  set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_SERVER_DESCRIPTION "Ludo Vorlo game server\n The server of the multiplayer board game: accounts, wallet, matches and the browser page's backend.")
  set(CPACK_DEBIAN_SERVER_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_SERVER-DEBUG_PACKAGE_NAME ludo-vorlo-server-dbg)
  set(CPACK_DEBIAN_SERVER-DEBUG_PACKAGE_SECTION debug)
  set(CPACK_DEBIAN_SERVER-DEBUG_DESCRIPTION "Ludo Vorlo game server: debug info\n The debug info of ludo-server, found by gdb through the program's debug link.")
  set(CPACK_DEBIAN_SERVER-DEBUG_PACKAGE_DEPENDS "ludo-vorlo-server (= ${PROJECT_VERSION})")
  include(CPack)
endif()
