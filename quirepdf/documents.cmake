# Cross-reference sections, document loading and the object store: sources and tests.
target_sources(quirepdf PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/buffered_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/reverse_find.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/damaged_places.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/decoded_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/document_load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/listed_objects_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/document_objects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/mutate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/frozen_object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/object_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/read_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/read_write_seek.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/startxref.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/xref_section.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/xref_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/xref_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/xref_table.cpp)

if(NUMEREL_TESTS)
  numerel_add_test(quirepdf_document_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/xref_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/xref_rows_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/document_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/object_cache_test.cpp
    LIBRARIES quirepdf)
endif()

# Saving: incremental updates, copies, compaction.
target_sources(quirepdf PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/buffered_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/compact.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/deflate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/save.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/save_helpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/whole_writes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/journaled_append.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/cos/write_changes.cpp)

if(NUMEREL_TESTS)
  # THREADED: the journal writes records and syncs documents on threads of its own.
  numerel_add_test(quirepdf_save_tests THREADED
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/mutate_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/write_changes_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/file_access_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/save_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/update_journal_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/stale_journal_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/journal_identity_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/deferred_sync_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/prepared_journal_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/beside_journal_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/compact_test.cpp
    LIBRARIES quirepdf)
endif()
