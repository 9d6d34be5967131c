# Progress reporting from worker threads and the progress dialog.
target_sources(numdesk_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/progress/auto_reset_event.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/progress/flush_timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/progress/progress_bar_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/progress/progress_bar_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/progress/progress_cancel_callback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/progress/progress_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/progress/progress_registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/progress/progress_reporter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/progress/progress_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/progress/worker_cancel_state.cpp)

if(NUMEREL_TESTS)
  numdesk_add_qt_test(numdesk_progress_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/progress_bar_model_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/progress_reporter_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/progress_dlg_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/worker_cancel_state_test.cpp)
endif()
