# Common compile settings and helpers for every target of the project.
add_library(yeb_options INTERFACE)
target_compile_options(yeb_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# GCC 12 reports impossible overlaps in inlined std::string concatenation (its bug 105329).
target_compile_options(yeb_options INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
if(YEB_WERROR)
  target_compile_options(yeb_options INTERFACE -Werror)
endif()
if(YEB_SANITIZE)
  target_compile_options(yeb_options INTERFACE -fsanitize=${YEB_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(yeb_options INTERFACE -fsanitize=${YEB_SANITIZE})
endif()
target_include_directories(yeb_options INTERFACE ${PROJECT_SOURCE_DIR})

# yeb_add_test(name SOURCES ... [LIBS ...] [SERIAL]): one gtest binary of a module.
# SERIAL: its cases share outside state (the user's hand-over object, the known
# databases, whole processes of the host) and run alone.
function(yeb_add_test name)
  cmake_parse_arguments(T "SERIAL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/test_main.cpp)
  target_compile_definitions(${name} PRIVATE YEB_TEST_BUILD_DIR="${CMAKE_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE yeb_options ${T_LIBS} GTest::gtest Threads::Threads)
  include(GoogleTest)
  if(T_SERIAL)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
