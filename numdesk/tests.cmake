# The desktop's test programs. Plain classes have tests of their own, with no window; desktop
# tests run a real Qt event loop offscreen, each process in XDG folders of its own.
add_library(numdesk_qt_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/support/qt_test_main.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/tests/support/opened_files.hpp)
set_target_properties(numdesk_qt_test_main PROPERTIES AUTOMOC ON)
target_link_libraries(numdesk_qt_test_main PUBLIC GTest::gtest GTest::gmock Qt6::Test numdesk_ui
                      PRIVATE numerel_options)
target_include_directories(numdesk_qt_test_main PUBLIC
  ${CMAKE_CURRENT_LIST_DIR}/tests/support ${PROJECT_SOURCE_DIR}/platform/tests/support)

# Fixtures of several test programs.
numerel_share_test_sources(numdesk_pool_fixture
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/pool_fixture.cpp
  LIBRARIES numdesk_core numerel_engine_fixtures numerel_engine_client)
numerel_share_test_sources(numdesk_run_fixture
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/run_fixture.cpp
  LIBRARIES numdesk_pool_fixture numdesk_qt_test_main)
target_include_directories(numdesk_run_fixture PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)

# No include runs back up the layers: a layer's build refuses one in the sources it compiles,
# and this finds one in a header that no source of its layer includes.
get_property(numdesk_layers GLOBAL PROPERTY NUMDESK_LAYERS)
list(JOIN numdesk_layers , numdesk_layer_order)
add_test(NAME numdesk_layers COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/scripts/include_graph.py
  --src ${CMAKE_CURRENT_LIST_DIR}/src --order ${numdesk_layer_order})
# Nor does a layer's code call up: what its objects need comes from under it or from outside.
list(TRANSFORM numdesk_layers REPLACE "(.+)" "$<TARGET_FILE:numdesk_layer_\\1>"
     OUTPUT_VARIABLE numdesk_layer_files)
add_test(NAME numdesk_layer_links COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/scripts/layer_links.py
  ${numdesk_layer_files})

# Adds a desktop test executable; LIBRARIES come before the Qt test main. THREADED as for
# numerel_add_test.
function(numdesk_add_qt_test name)
  cmake_parse_arguments(ARG "THREADED" "" "SOURCES;LIBRARIES" ${ARGN})
  numerel_add_test_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} numdesk_qt_test_main numerel_options)
  numerel_test_labels(labels "${ARG_THREADED}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "NUMEREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${labels})
endfunction()

numdesk_add_qt_test(numdesk_shell_base_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/registry_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/resource_format_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/app_messages_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/dialog_units_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/edit_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/utf8_text_test.cpp)

# Name patterns and their numbering, the Rename page's choices, and the text helpers.
numerel_add_test(numdesk_pattern_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/byte_class_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/file_name_rules_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/name_pattern_check_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/name_pattern_context_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/name_pattern_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/number_format_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/path_join_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/pattern_choices_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wide_text_test.cpp
  LIBRARIES numdesk_core)

# Font metrics and the text sizer.
numerel_add_test(numdesk_font_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/base_font_metrics_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/fontsizer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/fontsizer_page_test.cpp
  LIBRARIES numdesk_core)
# The committed table must be what the generator makes of the AFM files today.
add_test(NAME numdesk_win_ansi_table_matches_its_generator
  COMMAND sh -c "/usr/bin/python3 \"$0\" --encoding winansi /usr/share/ruby-prawn/fonts \
2>/dev/null | cmp - \"$1\""
    ${PROJECT_SOURCE_DIR}/quirepdf/tools/afm_to_table.py
    ${CMAKE_CURRENT_LIST_DIR}/src/fonts/win_ansi_metrics_table.cpp)

# Stamp settings and the stamp requests.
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

# Label papers and label sheets.
numerel_add_test(numdesk_label_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/label_papers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/label_sheet_writer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/label_sheet_oracle_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/label_sheet_scale_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_settings_document_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/win_ansi_text_test.cpp
  LIBRARIES numdesk_core)
# The contents of sheets written before pages were written as they filled, and the benchmark
# program whose memory is measured in a process of its own.
target_compile_definitions(numdesk_label_tests PRIVATE
  LABEL_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/tests/label_fixtures"
  LABEL_SHEET_BENCH="$<TARGET_FILE:label_sheet_bench>")
add_dependencies(numdesk_label_tests label_sheet_bench)

# The engine pool.
numerel_add_test(numdesk_pool_value_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/pool_values_test.cpp
  LIBRARIES numdesk_core)

# A stand-in for the engine program that the tests script through its environment and the
# ids of their requests.
add_executable(numdesk_fake_engine ${CMAKE_CURRENT_LIST_DIR}/tests/fake_engine/fake_engine_main.cpp)
target_link_libraries(numdesk_fake_engine PRIVATE numerel_desktop_proto numerel_engine_client
                                                  numerel_options)

# The process's own pool, left at exit with engines lent and a request unread.
add_executable(numdesk_pool_exit_probe
  ${CMAKE_CURRENT_LIST_DIR}/tests/fake_engine/pool_exit_probe_main.cpp)
target_link_libraries(numdesk_pool_exit_probe PRIVATE numdesk_core numerel_options)

# Real engines (the built program) and the scripted one, started by the pool itself.
numerel_add_test(numdesk_pool_tests THREADED
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/pool_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/engine_pool_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/engine_pool_fake_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/engine_pipeline_test.cpp
    ${PROJECT_SOURCE_DIR}/numerengine/tests/engine_fixtures.cpp
  LIBRARIES numdesk_core numerel_engine_client numerel_protoc_runner)
target_include_directories(numdesk_pool_tests PRIVATE ${PROJECT_SOURCE_DIR}/numerengine/tests)
target_compile_definitions(numdesk_pool_tests
  PRIVATE FAKE_ENGINE="$<TARGET_FILE:numdesk_fake_engine>"
          POOL_EXIT_PROBE="$<TARGET_FILE:numdesk_pool_exit_probe>")
add_dependencies(numdesk_pool_tests numdesk_fake_engine numdesk_pool_exit_probe numerengine)

# The pages' state in the settings file and in document-list files.
numdesk_add_qt_test(numdesk_state_files_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/state_document_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/dialog_json_binder_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/state_pages_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/whole_file_replace_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/list_path_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/settings_file_path_test.cpp)

# Progress reporting and the progress dialog. The dialog's tests name their constants as the
# reporter's do: they stay out of the unity batches.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tests/progress_dlg_test.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
numdesk_add_qt_test(numdesk_progress_tests THREADED
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/progress_bar_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/progress_reporter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/progress_dlg_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/worker_cancel_state_test.cpp)

# The pattern box and the small controls.
numdesk_add_qt_test(numdesk_controls_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/varns_edit_ctrl_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/layout_anchors_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/repeat_button_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/list_control_with_tip_test.cpp)

# Start-up, the main window and the wizard view.
# The open list file, the list commands, the handed-over task and its choices and the options,
# without a window. Two of them share file-local names with the others (a fixture, a constant):
# they stay out of the unity batches.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tests/document_list_commands_test.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/tests/command_line_task_test.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
numerel_add_test(numdesk_shell_logic_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/document_list_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/document_list_commands_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/command_line_task_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/task_choices_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wizard_options_test.cpp
  LIBRARIES numdesk_ui)

numdesk_add_qt_test(numdesk_shell_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/command_line_parser_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wizard_view_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/single_instance_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wizard_pages_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wizard_state_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/desktop_process_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/engine_start_message_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/pool_fixture.cpp
    ${PROJECT_SOURCE_DIR}/numerengine/tests/engine_fixtures.cpp
  LIBRARIES numdesk_ui numerel_engine_client)
# A restored document list is counted by real engines.
target_include_directories(numdesk_shell_tests PRIVATE ${PROJECT_SOURCE_DIR}/numerengine/tests)
target_compile_definitions(numdesk_shell_tests PRIVATE
  NUMEREL_DESKTOP_EXE="$<TARGET_FILE:Numerel>")
add_dependencies(numdesk_shell_tests Numerel numerengine)

# The About page's keys, the help pages, and the wizard's layout on every page.
numdesk_add_qt_test(numdesk_about_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/about_help_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wizard_layout_test.cpp
  LIBRARIES numdesk_ui)
target_include_directories(numdesk_about_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
target_compile_definitions(numdesk_about_tests PRIVATE
  NUMEREL_PRODUCT_NAME="${PROJECT_NAME}"
  NUMEREL_PRODUCT_VERSION="${PROJECT_VERSION}"
  NUMEREL_COPYRIGHT_YEAR="${NUMDESK_COPYRIGHT_YEAR}"
  NUMEREL_PROGRAM_DIR="$<TARGET_FILE_DIR:Numerel>")
add_dependencies(numdesk_about_tests Numerel)

# Stamp, undo and label-sheet runs.
# Runs through real engines started by a pool of the test's own.
numdesk_add_qt_test(numdesk_run_tests THREADED
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/pool_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/run_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/run_stamp_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/label_run_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/quick_label_dlg_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/run_log_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_memory_test.cpp
    ${PROJECT_SOURCE_DIR}/numerengine/tests/dense_pdf.cpp
    ${PROJECT_SOURCE_DIR}/numerengine/tests/engine_fixtures.cpp
  LIBRARIES numdesk_ui numerel_engine_client numerel_zlib)
target_include_directories(numdesk_run_tests PRIVATE ${PROJECT_SOURCE_DIR}/numerengine/tests
                                                     ${CMAKE_CURRENT_LIST_DIR}/tests)
# One stamp run in a process of its own, whose memory a run test reads.
add_executable(numdesk_stamp_memory_probe
  ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_memory/stamp_memory_probe_main.cpp)
target_link_libraries(numdesk_stamp_memory_probe PRIVATE numdesk_ui numerel_options)
target_include_directories(numdesk_stamp_memory_probe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests/support)
target_compile_definitions(numdesk_run_tests
  PRIVATE STAMP_MEMORY_PROBE="$<TARGET_FILE:numdesk_stamp_memory_probe>")
add_dependencies(numdesk_run_tests numerengine numdesk_stamp_memory_probe)

# The shared loop and the stamp run's stages through a fake pipeline, without engines.
numerel_add_test(numdesk_stamp_stages_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/pipelined_work_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_stages_test.cpp
  LIBRARIES numdesk_ui)
target_include_directories(numdesk_stamp_stages_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)

# The document checker, transfer of documents, and the document list.
numdesk_add_qt_test(numdesk_transfer_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/uri_list_paths_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/documents_folder_test.cpp)

# The list page's own commands, with rows entered as given.
numdesk_add_qt_test(numdesk_list_page_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/list_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/document_list_model_test.cpp
  LIBRARIES numdesk_ui)

# Real engines started by the pool, under the real progress dialog.
numdesk_add_qt_test(numdesk_checker_tests THREADED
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

# The Bates Numbers page and its options dialog.
numerel_add_test(numdesk_decimal_text_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/decimal_text_test.cpp
  LIBRARIES numdesk_core)

# The page and the options dialog in the real main window; label sheets are read back with
# the run tests' oracles.
numdesk_add_qt_test(numdesk_bates_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/bates_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/bates_options_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/pool_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/run_fixture.cpp
    ${PROJECT_SOURCE_DIR}/numerengine/tests/engine_fixtures.cpp
  LIBRARIES numdesk_ui numerel_engine_client)
target_include_directories(numdesk_bates_tests PRIVATE ${PROJECT_SOURCE_DIR}/numerengine/tests
                                                       ${CMAKE_CURRENT_LIST_DIR}/tests)

# The Rename page.
# The choice state without the page.
numerel_add_test(numdesk_rename_choice_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/rename_choice_state_test.cpp
  LIBRARIES numdesk_core)

numdesk_add_qt_test(numdesk_rename_page_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/rename_page_test.cpp
  LIBRARIES numdesk_ui)

# The Run page.
# Its checks, inputs, run lifetime and logs without the page.
numerel_add_test(numdesk_run_page_logic_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/run_checks_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/run_inputs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/run_lifetime_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/run_journal_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/run_logs_test.cpp
  LIBRARIES numdesk_ui)
target_include_directories(numdesk_run_page_logic_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)

# The Run page in the real wizard view, with real engines of a pool of the test's own.
numdesk_add_qt_test(numdesk_run_page_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/pool_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/run_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/run_page_test.cpp
    ${PROJECT_SOURCE_DIR}/numerengine/tests/engine_fixtures.cpp
  LIBRARIES numdesk_ui numerel_engine_client numerel_protoc_runner)
target_include_directories(numdesk_run_page_tests PRIVATE
  ${PROJECT_SOURCE_DIR}/numerengine/tests ${CMAKE_CURRENT_LIST_DIR}/tests)
add_dependencies(numdesk_run_page_tests numerengine)

# Engine errors in the words the user reads.
numerel_add_test(numdesk_error_text_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/user_words_test.cpp
  LIBRARIES numdesk_core)
