# The pages' state in the settings file and in document-list files.
target_sources(numdesk_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/settings/bound_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/settings/dialog_json_binder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/settings/file_bytes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/settings/list_path_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/settings/local_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/settings/settings_file_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/settings/state_document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/settings/state_file_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/settings/whole_file_replace.cpp)

if(NUMEREL_TESTS)
  numdesk_add_qt_test(numdesk_state_files_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/state_document_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/dialog_json_binder_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/state_pages_fixture.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/whole_file_replace_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/list_path_text_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/settings_file_path_test.cpp)
endif()
