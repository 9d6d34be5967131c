# The desktop application's Qt side. Widgets only show and forward; what can run without a
# window lives in numdesk_core or in the plain classes here, which tests drive directly.
add_library(numdesk_ui STATIC)
set_target_properties(numdesk_ui PROPERTIES AUTOMOC ON)
target_include_directories(numdesk_ui PUBLIC src)
target_link_libraries(numdesk_ui
  PUBLIC numdesk_core Qt6::Widgets nlohmann_json::nlohmann_json
  PRIVATE numerel_options)
target_sources(numdesk_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/resources/string_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/resources/resource_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/settings/registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/shell/app_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/text/utf8_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ui/control_id.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ui/dialog_units.cpp)

if(NUMEREL_TESTS)
  # Desktop tests run a real Qt event loop offscreen, each process in XDG folders of its own.
  add_library(numdesk_qt_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/support/qt_test_main.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/tests/support/opened_files.hpp)
  set_target_properties(numdesk_qt_test_main PROPERTIES AUTOMOC ON)
  target_link_libraries(numdesk_qt_test_main PUBLIC GTest::gtest GTest::gmock Qt6::Test numdesk_ui
                        PRIVATE numerel_options)
  target_include_directories(numdesk_qt_test_main PUBLIC
    ${CMAKE_CURRENT_LIST_DIR}/tests/support ${PROJECT_SOURCE_DIR}/platform/tests/support)

  # Adds a desktop test executable; LIBRARIES come before the Qt test main.
  function(numdesk_add_qt_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} numdesk_qt_test_main numerel_options)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "NUMEREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endfunction()

  numdesk_add_qt_test(numdesk_shell_base_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/registry_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/resource_format_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/app_messages_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/dialog_units_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/utf8_text_test.cpp)
endif()

# The pages' state in the settings file and in document-list files.
include(${CMAKE_CURRENT_LIST_DIR}/state_files.cmake)
# Progress reporting from worker threads and the progress dialog.
include(${CMAKE_CURRENT_LIST_DIR}/progress.cmake)
# The pattern box and the small controls the pages share.
include(${CMAKE_CURRENT_LIST_DIR}/controls.cmake)
# Start-up, single instance, the main window and the wizard; the program itself.
include(${CMAKE_CURRENT_LIST_DIR}/shell.cmake)
# The About page's keys and the help pages.
include(${CMAKE_CURRENT_LIST_DIR}/about.cmake)
# Stamp, undo and label-sheet runs, run logs and Quick Labels.
include(${CMAKE_CURRENT_LIST_DIR}/runs.cmake)
# The document checker and the documents' drag and drop, clipboard and Insert command.
include(${CMAKE_CURRENT_LIST_DIR}/checker.cmake)
# The Bates Numbers page's numbers and its options dialog.
include(${CMAKE_CURRENT_LIST_DIR}/bates.cmake)
# The Rename page's choices.
include(${CMAKE_CURRENT_LIST_DIR}/rename.cmake)
# The Run page's runs, log and exports, and the warning before documents are changed.
include(${CMAKE_CURRENT_LIST_DIR}/run_page.cmake)
