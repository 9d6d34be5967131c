# Content streams: operators with their operands, their descriptions and resource tracking.
target_sources(vitrel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/content_operators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/resource_tracker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/text_writer_operators.cpp)

if(NUMEREL_TESTS)
  numerel_add_test(vitrel_content_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/content_operators_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/resource_tracker_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/write_operator_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/content_oracle_test.cpp
    LIBRARIES vitrel)
endif()
