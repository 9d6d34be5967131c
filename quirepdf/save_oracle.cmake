# Saving checked against qpdf and pikepdf.
if(NUMEREL_TESTS)
  numerel_add_test(quirepdf_save_oracle_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/save_oracle_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/save_oracle_checks.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/save_oracle_edits.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/oracle_canonical.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/oracle_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/oracle_process.cpp
    LIBRARIES quirepdf)
endif()
