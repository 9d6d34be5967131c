# Name patterns, numbering contexts, the Rename page's choices, the text conversions and the
# joining of paths.
target_sources(numdesk_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/patterns/file_name_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/patterns/line_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/patterns/name_pattern.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/patterns/name_pattern_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/patterns/name_pattern_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/patterns/number_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/patterns/pattern_choices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/text/path_join.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/text/wide_text.cpp)

if(NUMEREL_TESTS)
  numerel_add_test(numdesk_pattern_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/byte_class_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/file_name_rules_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/name_pattern_check_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/name_pattern_context_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/name_pattern_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/number_format_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/path_join_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/pattern_choices_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/wide_text_test.cpp
    LIBRARIES numdesk_core)
endif()

if(NUMEREL_FUZZ)
  numerel_add_fuzzer(name_pattern SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/name_pattern_fuzzer.cpp
                     LIBRARIES numdesk_core)
endif()
