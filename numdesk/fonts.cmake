# The metrics of the twelve standard fonts, by WinAnsiEncoding code, and the sizer that measures
# and writes text lines with them.
target_sources(numdesk_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/fonts/base_font_metrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/fonts/font_metrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/fonts/fontsizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/fonts/no_such_base_font_exception.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/fonts/win_ansi_metrics_table.cpp)

if(NUMEREL_TESTS)
  numerel_add_test(numdesk_font_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/base_font_metrics_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/fontsizer_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/fontsizer_page_test.cpp
    LIBRARIES numdesk_core)
  # The committed table must be what the generator makes of the AFM files today.
  add_test(NAME numdesk_win_ansi_table_matches_its_generator
    COMMAND sh -c "/usr/bin/python3 \"$0\" --encoding winansi /usr/share/ruby-prawn/fonts \
2>/dev/null | cmp - \"$1\""
      ${PROJECT_SOURCE_DIR}/quirepdf/tools/afm_to_table.py
      ${CMAKE_CURRENT_LIST_DIR}/src/fonts/win_ansi_metrics_table.cpp)
endif()
