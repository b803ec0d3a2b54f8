# Fails when code outside platform/db asks which database engine it runs on: engine
# differences live in platform/db (its Dialect, session locks and driver codes).
# Tests are excepted: each database test names the engines it is instantiated for
# (tests/ folders and the shared fixtures in platform/db/testing).
# Run as: cmake -DSOURCE_DIR=<project> -P check_engine_branches.cmake
cmake_minimum_required(VERSION 3.25)
set(found "")
foreach(top platform procs fiscal host tools shared devices bench)
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${SOURCE_DIR}/${top}/*.cpp" "${SOURCE_DIR}/${top}/*.hpp"
       "${SOURCE_DIR}/${top}/*.h" "${SOURCE_DIR}/${top}/*.cc")
  foreach(f IN LISTS files)
    file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
    if(rel MATCHES "^platform/db/" OR rel MATCHES "(^|/)tests/")
      continue()
    endif()
    file(STRINGS "${f}" lines REGEX "Engine::")
    if(lines)
      string(REPLACE "\\;" "" lines "${lines}")
      string(REPLACE ";" " | " lines "${lines}")
      string(APPEND found "\n  ${rel}: ${lines}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Engine:: outside platform/db (put the difference in db::Dialect):${found}")
endif()
message(STATUS "No engine branches outside platform/db")
