include(GoogleTest)

# ludo_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABEL unit|integration|e2e])
# Builds one GoogleTest program and registers each of its tests with CTest under the label.
function(ludo_add_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} PROPERTIES LABELS ${T_LABEL} DISCOVERY_TIMEOUT 60)
endfunction()
