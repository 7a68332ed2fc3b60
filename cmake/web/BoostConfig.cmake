# Boost for the browser build: the system's headers, seen through LUDO_WEB_PREFIX/include, and
# Boost.JSON header-only (src/app/WebBoostJson.cpp compiles its sources once into the page).
set(Boost_VERSION 1.81.0)
set(Boost_FOUND TRUE)
set(Boost_json_FOUND TRUE)
foreach(t boost headers json)
  if(NOT TARGET Boost::${t})
    add_library(Boost::${t} INTERFACE IMPORTED)
    set_target_properties(Boost::${t} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${LUDO_WEB_PREFIX}/include")
  endif()
endforeach()
