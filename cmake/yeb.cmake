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
  # The PostgreSQL engine is loaded at run time, not linked: a test needs it built.
  add_dependencies(${name} yeb_pg)
  include(GoogleTest)
  if(T_SERIAL)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# yeb_add_fuzz(name SOURCES ... [HEADERS ...] [SEEDS folder] [SECONDS n]): a libFuzzer target
# built with clang (ASan and UBSan, any finding fatal) over the sources named, and a run of
# n seconds (20 unless told) registered as the test <name>. Skipped without clang.
function(yeb_add_fuzz name)
  cmake_parse_arguments(F "" "SEEDS;SECONDS" "SOURCES;HEADERS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  set(flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -g -O1 -std=c++20)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${name} ${F_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${flags})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    set(exe $<TARGET_FILE:${name}>)
  else()
    find_program(YEB_CLANGXX NAMES clang++ clang++-14)
    if(NOT YEB_CLANGXX)
      message(STATUS "clang++ not found: the fuzz test ${name} is skipped")
      return()
    endif()
    set(exe ${CMAKE_CURRENT_BINARY_DIR}/${name}_fuzzer)
    add_custom_command(OUTPUT ${exe}
      COMMAND ${YEB_CLANGXX} ${flags} -I${PROJECT_SOURCE_DIR} ${F_SOURCES} -o ${exe}
      DEPENDS ${F_SOURCES} ${F_HEADERS}
      COMMENT "Building the ${name} fuzzer with clang++" VERBATIM)
    add_custom_target(${name} ALL DEPENDS ${exe})
  endif()
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  set(seeds)
  if(F_SEEDS)
    set(seeds ${F_SEEDS})
  endif()
  add_test(NAME ${name} COMMAND ${exe} -max_total_time=${F_SECONDS} -rss_limit_mb=1024 ${corpus} ${seeds})
endfunction()
