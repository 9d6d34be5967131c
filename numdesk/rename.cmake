# The Rename page's choices.
target_sources(numdesk_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src/pages/rename_choices.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/src/pages/rename_choice_state.cpp)

if(NUMEREL_TESTS)
  # The choice state without the page.
  numerel_add_test(numdesk_rename_choice_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/rename_choice_state_test.cpp
    LIBRARIES numdesk_ui)

  numdesk_add_qt_test(numdesk_rename_page_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/rename_page_test.cpp
    LIBRARIES numdesk_ui)
endif()
