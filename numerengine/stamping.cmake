# stamping: sources and tests added to the engine.
# PDF stamping ("/nmv/stamp") and saving behind the end-of-revision marker ("/nmv/save").
target_sources(numerengine_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/server/document_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/dodge_transform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/file_version.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/page_dodge_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/page_labels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/page_stamp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/resolved_object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/save_pdf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/stamp_date.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/stamp_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/stamp_lengths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/stamp_pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/stamp_pdf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/stamp_position.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/stamp_resources.cpp)

if(NUMEREL_TESTS)
  numerel_add_test(numerengine_stamp_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/engine_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_geometry_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_as_asked_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_document_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_labels_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/save_pdf_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_corpus_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/malformed_xref_test.cpp
    LIBRARIES numerengine_core)

  numerel_add_test(numerengine_stamp_end_to_end_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/engine_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/engine_process.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_end_to_end_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/damaged_file_test.cpp
    LIBRARIES numerengine_core numerel_engine_client)
  add_dependencies(numerengine_stamp_end_to_end_tests numerengine)
endif()
