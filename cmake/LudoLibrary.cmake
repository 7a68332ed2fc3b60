# ludo_export_folder(TARGET): the library's public include folder holds its own folder only.
#
# Each library is one folder and is included by its path below src/ ("accounts/MyPlayerData.h") or
# below the checkout ("server/store/Store.h"). Its include folder in the build tree,
# include/<target>/<that path>/, holds a link to every header of the folder and to every subfolder
# that is not a library of its own, so a file finds a header only through a library it links:
# an include of a library that is not linked fails to build. scripts/layers checks the same from
# the sources (and the cycles).
function(ludo_export_folder target)
  file(RELATIVE_PATH rel ${LUDO_SOURCE_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  if(rel MATCHES "^src/(.+)$")
    set(rel ${CMAKE_MATCH_1})
  endif()
  set(base ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${base})
  file(MAKE_DIRECTORY ${base}/${rel})
  file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(entry ${entries})
    get_filename_component(name ${entry} NAME)
    if(IS_DIRECTORY ${entry})
      if(EXISTS ${entry}/CMakeLists.txt)
        continue()
      endif()
    elseif(NOT name MATCHES "\\.(h|hpp)$")
      continue()
    endif()
    file(CREATE_LINK ${entry} ${base}/${rel}/${name} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${base})
  else()
    target_include_directories(${target} PUBLIC ${base})
  endif()
endfunction()
