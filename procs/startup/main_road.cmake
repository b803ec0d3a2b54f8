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
