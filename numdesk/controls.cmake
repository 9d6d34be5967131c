# The pattern box and the small controls the pages share.
target_sources(numdesk_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/controls/anchor_arithmetic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/controls/layout_anchors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/controls/list_control_with_tip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/controls/pattern_code_spans.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/controls/pattern_highlighter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/controls/repeat_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/controls/varns_edit_ctrl.cpp)

if(NUMEREL_TESTS)
  numdesk_add_qt_test(numdesk_controls_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/varns_edit_ctrl_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/layout_anchors_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/repeat_button_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/list_control_with_tip_test.cpp)
endif()
