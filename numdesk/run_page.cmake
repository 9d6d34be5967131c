# The Run page's runs, log and exports, and the warning before documents are changed.
target_sources(numdesk_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/pages/modify_warning.cpp)

if(NUMEREL_TESTS)
  # The Run page in the real wizard view, with real engines of a pool of the test's own.
  numdesk_add_qt_test(numdesk_run_page_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/pool_fixture.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/run_fixture.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/run_page_test.cpp
      ${PROJECT_SOURCE_DIR}/numerengine/tests/engine_fixtures.cpp
    LIBRARIES numdesk_ui numerel_engine_client numerel_protoc_runner)
  target_include_directories(numdesk_run_page_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/numerengine/tests ${CMAKE_CURRENT_LIST_DIR}/tests)
  add_dependencies(numdesk_run_page_tests numerengine)
endif()
