# Oracle tests against qpdf and pikepdf, and the document fuzz target.
if(NUMEREL_TESTS)
  # Shared with the save oracle's tests.
  numerel_share_test_sources(quirepdf_oracle_fixtures
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/oracle_canonical.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/oracle_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/oracle_process.cpp
    LIBRARIES quirepdf GTest::gtest)
  target_include_directories(quirepdf_oracle_fixtures PUBLIC ${PROJECT_SOURCE_DIR}/platform/tests/support)
  numerel_add_test(quirepdf_oracle_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/oracle_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/oracle_canonical.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/oracle_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/oracle_process.cpp
    LIBRARIES quirepdf)
endif()

if(NUMEREL_FUZZ)
  numerel_add_fuzzer(document SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/document_fuzzer.cpp LIBRARIES quirepdf)
endif()
