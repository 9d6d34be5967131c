# The About page's keys, the help pages beside the program, and the tests of both and of the
# wizard's layout on every page.
target_sources(numdesk_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/pages/accelerator_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/shell/help_topics.cpp)

# The help pages go into the folder the program is built into, and are installed beside it.
set(NUMDESK_HELP_FILES welcome.html bates.html quicklabels.html list.html rename.html run.html
                       help.css)
list(TRANSFORM NUMDESK_HELP_FILES PREPEND ${CMAKE_CURRENT_LIST_DIR}/help/)
set(NUMDESK_PROGRAM_DIR $<GENEX_EVAL:$<TARGET_PROPERTY:Numerel,RUNTIME_OUTPUT_DIRECTORY>>)
add_custom_target(numdesk_help
  COMMAND ${CMAKE_COMMAND} -E make_directory ${NUMDESK_PROGRAM_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${NUMDESK_HELP_FILES} ${NUMDESK_PROGRAM_DIR}
  VERBATIM)
add_dependencies(Numerel numdesk_help)
install(FILES ${NUMDESK_HELP_FILES} DESTINATION bin)

if(NUMEREL_TESTS)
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
endif()
