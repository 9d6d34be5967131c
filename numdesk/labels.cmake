# Label papers and the label-sheet PDF written with the desktop's own PDF library.
target_sources(numdesk_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/labels/draw_text_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/labels/label_drawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/labels/label_papers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/labels/label_pdf_objects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/labels/label_sheet_size.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/labels/label_sheet_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/labels/win_ansi_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/stamp/stamp_settings_document.cpp)

if(NUMEREL_TESTS)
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
endif()
