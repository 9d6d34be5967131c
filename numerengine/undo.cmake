# undo: sources and tests added to the engine.
# Undo of PDF stamps: by the end-of-revision marker, and from the private data.
target_sources(numerengine_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/server/prefix_copy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/private_page_undo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/private_record_undo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/recorded_file_name.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/rename_without_replacing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/renamed_name.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/undo_by_marker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/update_of_ours.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/undo_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/server/undo_from_private_data.cpp)

if(NUMEREL_TESTS)
  # In process, and through the engine program's socket after real stamps and saves.
  # Their file-local same_bytes() and undo_as_unprivileged() are the marker tests' too.
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tests/undo_private_data_test.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/tests/undo_end_to_end_test.cpp
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  numerel_add_test(numerengine_undo_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/engine_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/engine_process.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/undo_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/undo_marker_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/undo_private_data_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/undo_end_to_end_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/journal_lookup_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/dense_pdf.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/save_race_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/document_lock_test.cpp
    LIBRARIES numerengine_core numerel_engine_client)
  add_dependencies(numerengine_undo_tests numerengine)
endif()

if(NUMEREL_FUZZ)
  numerel_add_fuzzer(update_of_ours SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/update_of_ours_fuzzer.cpp LIBRARIES numerengine_core)
endif()
