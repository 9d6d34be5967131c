# Start-up, single instance, the main window and the wizard with its pages; the program itself.

# The program's version information, from the project's version.
string(TIMESTAMP NUMDESK_COPYRIGHT_YEAR "%Y" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/src/shell/version_values.hpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/shell/version_values.hpp @ONLY)
target_include_directories(numdesk_ui PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/generated)

target_sources(numdesk_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/ui/control_builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ui/edit_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pages/wizard_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pages/logo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pages/welcome_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pages/bates_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pages/list_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pages/rename_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pages/run_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/shell/command_line_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/shell/single_instance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/shell/termination_signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/shell/instance_listener_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/shell/version_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/shell/recent_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/shell/wizard_state_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/shell/document_list_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/shell/command_line_task.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/shell/child_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/shell/main_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/shell/numdesk_app.cpp)

# The desktop program; the release build puts it beside numerengine.
add_executable(Numerel ${CMAKE_CURRENT_LIST_DIR}/app/main.cpp)
target_link_libraries(Numerel PRIVATE numdesk_ui protobuf::libprotobuf numerel_options)
set_target_properties(Numerel PROPERTIES RUNTIME_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:numerengine>)
install(TARGETS Numerel numerengine RUNTIME DESTINATION bin)

if(NUMEREL_TESTS)
  # The open list file and the handed-over task without a window.
  numerel_add_test(numdesk_shell_logic_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/document_list_file_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/command_line_task_test.cpp
    LIBRARIES numdesk_ui)

  numdesk_add_qt_test(numdesk_shell_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/command_line_parser_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/wizard_view_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/single_instance_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/wizard_pages_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/wizard_state_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/desktop_process_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/pool_fixture.cpp
      ${PROJECT_SOURCE_DIR}/numerengine/tests/engine_fixtures.cpp
    LIBRARIES numdesk_ui numerel_engine_client)
  # A restored document list is counted by real engines.
  target_include_directories(numdesk_shell_tests PRIVATE ${PROJECT_SOURCE_DIR}/numerengine/tests)
  target_compile_definitions(numdesk_shell_tests PRIVATE
    NUMEREL_DESKTOP_EXE="$<TARGET_FILE:Numerel>")
  add_dependencies(numdesk_shell_tests Numerel numerengine)
endif()

# Pictures of the window on every page, for review (scripts/screenshots.sh).
add_executable(numdesk_screenshots ${CMAKE_CURRENT_LIST_DIR}/tools/screenshots.cpp)
target_link_libraries(numdesk_screenshots PRIVATE numdesk_ui numerel_options fmt::fmt)
# It stamps small documents that the tests' PDF builder writes, and waits as the tests do.
target_include_directories(numdesk_screenshots PRIVATE ${PROJECT_SOURCE_DIR}/platform/tests/support
                                                       ${CMAKE_CURRENT_LIST_DIR}/tests/support)
