# Durability of a user's document: its lock, the journal of an update appended in place (the
# records, the journal files, the ring of entries with their recorder and syncer) and the
# judging of a record left by a writer that died. No PDF objects: the PDF library builds on it.
add_library(quirepdf_durable STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/durable/beside_journal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/durable/document_lock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/durable/journal_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/durable/journal_judge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/durable/journal_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/durable/journal_recorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/durable/journal_ring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/durable/journal_shrink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/durable/journal_sync.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/durable/update_journal.cpp)
target_include_directories(quirepdf_durable PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src)
target_link_libraries(quirepdf_durable PUBLIC platform PRIVATE Threads::Threads numerel_options)

if(NUMEREL_TESTS)
  numerel_add_test(quirepdf_durable_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/journal_judge_test.cpp
    LIBRARIES quirepdf_durable)
endif()
