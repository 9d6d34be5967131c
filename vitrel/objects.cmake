target_sources(vitrel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/array.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/dict.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/doc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/factories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/literal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/obj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/obj_ref.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ref_array.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/stream.cpp)

# The document: its file, object cache, cross-reference table and stream byte sources.
target_sources(vitrel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/filestream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/mem_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/objcache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/page_helpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/streamreader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/xreftable.cpp)

# The writer: PDF text and the cross-reference section.
target_sources(vitrel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/text_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/xref_table_streamer.cpp)
# Create takes its path by the platform's lossless mapping of path bytes.
target_link_libraries(vitrel PRIVATE platform)

if(NUMEREL_TESTS)
  numerel_add_test(vitrel_object_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/objects_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/containers_test.cpp
    LIBRARIES vitrel)
  numerel_add_test(vitrel_doc_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/doc_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/doc_out_of_memory_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/objcache_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/xreftable_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/readers_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/page_helpers_test.cpp
    LIBRARIES vitrel)
  numerel_add_test(vitrel_writer_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/text_writer_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/save_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/save_oracle_test.cpp
    LIBRARIES vitrel)
endif()
