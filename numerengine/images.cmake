# images: sources and tests added to the engine.
# Image stamping, saving and undo through ImageMagick.
find_package(PkgConfig REQUIRED)
pkg_check_modules(RE2 REQUIRED re2)
# Its static archive, as for every library of the engine (numerengine/CMakeLists.txt).
find_library(RE2_ARCHIVE NAMES libre2.a HINTS ${RE2_LIBRARY_DIRS} REQUIRED)

target_sources(numerengine_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/added_name.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/convert_arguments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/copy_note.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/file_moves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/frame_batches.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/image_bounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/image_frames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/image_kind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/image_place.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/image_script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/link_or_copy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/locked_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/magick_workspace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/run_script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/save_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/stamp_allowed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/stamp_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/stamped_copy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/tiff_directory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/tiff_frames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/tiff_join.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/tiff_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/undo_backup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/undo_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/magick/undo_record.cpp)
target_include_directories(numerengine_core SYSTEM PRIVATE ${RE2_INCLUDE_DIRS})
target_link_libraries(numerengine_core PRIVATE ${RE2_ARCHIVE} Threads::Threads)

# ImageMagick runs under the engine's own policy, found beside the program (and beside the
# test programs, which run the same code in process).
configure_file(${CMAKE_CURRENT_LIST_DIR}/magick/policy.xml
               ${CMAKE_CURRENT_BINARY_DIR}/numerengine-magick/policy.xml COPYONLY)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/magick/policy.xml DESTINATION bin/numerengine-magick)

if(NUMEREL_TESTS)
  # Real images made and judged by ImageMagick's own tools; the font map with collections that
  # fontTools builds.
  numerel_add_test(numerengine_image_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/engine_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/image_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/image_script_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/undo_record_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/copy_note_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/image_confinement_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/font_map_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/image_stamp_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/image_save_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/image_undo_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/tiff_join_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/tiff_directory_test.cpp
    LIBRARIES numerengine_core)
  target_compile_definitions(numerengine_image_tests
    PRIVATE NUMEREL_FONT_TOOL="${PROJECT_SOURCE_DIR}/ttc_explode/tests/font_tool.py")

  # The engine program through its socket, with stamps, saves and undos of real images.
  numerel_add_test(numerengine_image_end_to_end_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/engine_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/engine_process.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/image_fixtures.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/image_end_to_end_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/image_kinds_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/image_files_end_to_end_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/image_batches_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/image_save_race_test.cpp
    LIBRARIES numerengine_core numerel_engine_client)
  target_compile_definitions(numerengine_image_end_to_end_tests
    PRIVATE NUMEREL_FONT_TOOL="${PROJECT_SOURCE_DIR}/ttc_explode/tests/font_tool.py"
            NUMEREL_STAMPED_FRAMES="${CMAKE_CURRENT_LIST_DIR}/tests/stamped_frames.py"
            NUMEREL_STAMP_INK="${CMAKE_CURRENT_LIST_DIR}/tests/stamp_ink.py")
  add_dependencies(numerengine_image_end_to_end_tests numerengine)
endif()

if(NUMEREL_FUZZ)
  numerel_add_fuzzer(undo_record SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/undo_record_fuzzer.cpp LIBRARIES numerengine_core)
endif()
