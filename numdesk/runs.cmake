# Stamp, undo and label-sheet runs on worker threads, their logs and the Quick Labels dialog.
target_sources(numdesk_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/runs/csv_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runs/document_ticket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runs/label_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runs/quick_label_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runs/run_job.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runs/run_labels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runs/run_log_export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runs/run_paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runs/run_stamp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runs/run_undo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runs/shell_open.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runs/temp_file_name.cpp)

if(NUMEREL_TESTS)
  # Runs through real engines started by a pool of the test's own.
  numdesk_add_qt_test(numdesk_run_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/pool_fixture.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/run_fixture.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/run_stamp_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/label_run_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/quick_label_dlg_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/run_log_test.cpp
      ${PROJECT_SOURCE_DIR}/numerengine/tests/engine_fixtures.cpp
    LIBRARIES numdesk_ui numerel_engine_client)
  target_include_directories(numdesk_run_tests PRIVATE ${PROJECT_SOURCE_DIR}/numerengine/tests
                                                       ${CMAKE_CURRENT_LIST_DIR}/tests)
  add_dependencies(numdesk_run_tests numerengine)
endif()
