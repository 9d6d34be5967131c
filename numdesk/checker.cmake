# The document checker (folder search and page counting through the engines), the documents'
# transfer by drag and drop, the clipboard and the Insert command, and the document list's
# rows, order and drop target.
target_sources(numdesk_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/pages/document_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pages/list_drop_target.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pages/list_order.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/checker/check_documents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/checker/checked_documents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/checker/checker_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/checker/count_pages_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/checker/document_key.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/checker/failed_file_question.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/checker/expand_folders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/checker/pair_counts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/checker/reuse_listed_counts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/transfer/document_mime_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/transfer/documents_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/transfer/uri_list_paths.cpp)

if(NUMEREL_TESTS)
  numdesk_add_qt_test(numdesk_transfer_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/uri_list_paths_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/documents_folder_test.cpp)

  # The list page's own commands, with rows entered as given.
  numdesk_add_qt_test(numdesk_list_page_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/list_page_test.cpp
    LIBRARIES numdesk_ui)

  # Real engines started by the pool, under the real progress dialog.
  numdesk_add_qt_test(numdesk_checker_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/checker_fixture.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/check_documents_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/check_documents_pipeline_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/list_page_transfer_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/pool_fixture.cpp
      ${PROJECT_SOURCE_DIR}/numerengine/tests/engine_fixtures.cpp
    LIBRARIES numdesk_ui numerel_engine_client)
  target_include_directories(numdesk_checker_tests PRIVATE ${PROJECT_SOURCE_DIR}/numerengine/tests)
  target_compile_definitions(numdesk_checker_tests
    PRIVATE FAKE_ENGINE="$<TARGET_FILE:numdesk_fake_engine>")
  add_dependencies(numdesk_checker_tests numerengine numdesk_fake_engine)
endif()
