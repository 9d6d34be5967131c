# The Bates Numbers page's numbers and its options dialog.

# Numbers as the pages' boxes read and show them: plain C++, no window needed.
target_sources(numdesk_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src/text/decimal_text.cpp)

# The options dialog with its pictures of the two label layouts.
target_sources(numdesk_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/options/bates_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/options/label_layout_icon.cpp)

if(NUMEREL_TESTS)
  numerel_add_test(numdesk_decimal_text_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/decimal_text_test.cpp
    LIBRARIES numdesk_core)

  # The page and the options dialog in the real main window; label sheets are read back with
  # the run tests' oracles.
  numdesk_add_qt_test(numdesk_bates_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/bates_page_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/bates_options_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/pool_fixture.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/run_fixture.cpp
      ${PROJECT_SOURCE_DIR}/numerengine/tests/engine_fixtures.cpp
    LIBRARIES numdesk_ui numerel_engine_client)
  target_include_directories(numdesk_bates_tests PRIVATE ${PROJECT_SOURCE_DIR}/numerengine/tests
                                                         ${CMAKE_CURRENT_LIST_DIR}/tests)
endif()
