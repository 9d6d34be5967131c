# The page layer: page tree and geometry, standard fonts and text layout, content placement,
# and the pattern and annotation transforms.
target_sources(quirepdf PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/pdf/annotation_transform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pdf/base_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pdf/content_number.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pdf/content_balance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pdf/content_streams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pdf/font_metrics_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pdf/font_registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pdf/matrix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pdf/number_array.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pdf/page_attributes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pdf/page_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pdf/page_transforms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pdf/page_tree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pdf/rectangle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pdf/shared_contents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pdf/text_layout.cpp)

if(NUMEREL_TESTS)
  numerel_add_test(quirepdf_page_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/font_metrics_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/text_layout_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/geometry_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/page_geometry_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/page_tree_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/place_content_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/page_transforms_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/stamp_oracle_test.cpp
    LIBRARIES quirepdf)
  # The generator check compares against the committed table in the source tree.
  target_compile_definitions(quirepdf_page_tests PRIVATE
    NUMEREL_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}/..")
endif()
