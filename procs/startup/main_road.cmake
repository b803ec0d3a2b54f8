# Module start, initialisation sequence, login driver, session row, global queues, close.
target_sources(yeb_proc_objs PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/module_entry.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/system_init.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/login_driver.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/session_row.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/global_queues.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/system_close.cpp)
yeb_add_test(test_startup_main SOURCES tests/main_session_test.cpp tests/main_start_test.cpp
  tests/main_fixture.cpp LIBS yeb_proc)
add_dependencies(test_startup_main yeb_cks yebhost)
# The program version of the database checks: their source is compiled in the procs
# folder's target, so the definitions must be set in that target's folder.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/database_checks.cpp TARGET_DIRECTORY yeb_proc_objs
  APPEND PROPERTY COMPILE_DEFINITIONS
  YEB_VERSION_MAJOR="${PROJECT_VERSION_MAJOR}" YEB_VERSION_MINOR="${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
