# Stamp settings: the stamp's font, size and position, the name patterns and the numbering
# state of a run, and the "/nmv/stamp" request of each document.
target_sources(numdesk_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/stamp/location_bits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/stamp/stamp_settings.cpp)

if(NUMEREL_TESTS)
  numerel_add_test(numdesk_stamp_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_settings_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_request_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_request_wire_test.cpp
    LIBRARIES numdesk_core numerel_protoc_runner)

  # The real engine program with the requests as built; the engine's test fixtures make and
  # judge the PDF files. Nothing here links the engine's message classes.
  numerel_add_test(numdesk_stamp_end_to_end_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_engine_end_to_end_test.cpp
      ${PROJECT_SOURCE_DIR}/numerengine/tests/engine_fixtures.cpp
    LIBRARIES numdesk_core numerel_engine_client)
  target_include_directories(numdesk_stamp_end_to_end_tests
    PRIVATE ${PROJECT_SOURCE_DIR}/numerengine/tests)
endif()
