# The engine's tests: handlers in process, and the whole program through its command line and
# its socket. NUMERENGINE_BINARY is the program the end-to-end tests start.
if(NUMEREL_TESTS)
  # Starts the engine program and speaks the socket's framing; no message classes, so the
  # desktop's end-to-end tests use it too.
  add_library(numerel_engine_client STATIC
    ${CMAKE_CURRENT_LIST_DIR}/tests/support/engine_client.cpp)
  target_include_directories(numerel_engine_client PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tests/support)
  target_link_libraries(numerel_engine_client PUBLIC platform GTest::gtest PRIVATE numerel_options)
  target_compile_definitions(numerel_engine_client
    PRIVATE NUMERENGINE_BINARY="$<TARGET_FILE:numerengine>")
  add_dependencies(numerel_engine_client numerengine)

  # Fixtures of several test programs, the desktop's among them.
  numerel_share_test_sources(numerel_engine_fixtures
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/engine_fixtures.cpp
    LIBRARIES platform GTest::gtest)
  target_include_directories(numerel_engine_fixtures
    PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tests ${PROJECT_SOURCE_DIR}/platform/tests/support)
  numerel_share_test_sources(numerel_dense_pdf
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/dense_pdf.cpp LIBRARIES numerel_fmt numerel_zlib)
  numerel_share_test_sources(numerengine_test_process
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/engine_process.cpp
    LIBRARIES numerengine_core numerel_engine_client)
  numerel_share_test_sources(numerengine_stamp_fixtures
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_fixtures.cpp
    LIBRARIES numerengine_core numerel_engine_fixtures)
  numerel_share_test_sources(numerengine_image_fixtures
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/image_fixtures.cpp
    LIBRARIES numerengine_core numerel_engine_fixtures)

  # Its file-local count() meets the count-pages tests' in a unity batch.
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tests/pdf_corpus_test.cpp
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  numerel_add_test(numerengine_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/engine_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/count_pages_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/dense_pdf.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/dispatch_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/identify_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/pdf_corpus_test.cpp
    LIBRARIES numerengine_core)

  numerel_add_test(numerengine_end_to_end_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/engine_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/engine_process.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/cli_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/end_to_end_test.cpp
    LIBRARIES numerengine_core numerel_engine_client)
  add_dependencies(numerengine_end_to_end_tests numerengine)

  # The memory ceiling of a request, through the program with a low test ceiling.
  numerel_add_test(numerengine_memory_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/engine_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/engine_process.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/dense_pdf.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/memory_ceiling_test.cpp
    LIBRARIES numerengine_core numerel_engine_client)
  add_dependencies(numerengine_memory_tests numerengine)
endif()

if(NUMEREL_FUZZ)
  numerel_add_fuzzer(identify_output SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/identify_output_fuzzer.cpp LIBRARIES numerengine_core)
endif()
