# The engine pool: five engine processes on local sockets, lent to callers one request at a
# time, and the engines' error replies turned into exceptions.
target_sources(numdesk_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/errors/engine_exceptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/errors/translate_engine_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pool/engine_connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pool/engine_launch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pool/engine_pipeline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pool/engine_locations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pool/engine_pipe_name.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pool/engine_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pool/engine_pool_watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pool/count_pages_request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pool/font_request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pool/guid_string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pool/pool_exceptions.cpp)
find_package(Threads REQUIRED)
target_link_libraries(numdesk_core PUBLIC Threads::Threads)

if(NUMEREL_TESTS)
  numerel_add_test(numdesk_pool_value_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/pool_values_test.cpp
    LIBRARIES numdesk_core)

  # A stand-in for the engine program that the tests script through its environment and the
  # ids of their requests.
  add_executable(numdesk_fake_engine ${CMAKE_CURRENT_LIST_DIR}/tests/fake_engine/fake_engine_main.cpp)
  target_link_libraries(numdesk_fake_engine PRIVATE numerel_desktop_proto numerel_engine_client
                                                    numerel_options)

  # The process's own pool, left at exit with engines lent and a request unread.
  add_executable(numdesk_pool_exit_probe
    ${CMAKE_CURRENT_LIST_DIR}/tests/fake_engine/pool_exit_probe_main.cpp)
  target_link_libraries(numdesk_pool_exit_probe PRIVATE numdesk_core numerel_options)

  # Real engines (the built program) and the scripted one, started by the pool itself.
  numerel_add_test(numdesk_pool_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/pool_fixture.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/engine_pool_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/engine_pool_fake_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/engine_pipeline_test.cpp
      ${PROJECT_SOURCE_DIR}/numerengine/tests/engine_fixtures.cpp
    LIBRARIES numdesk_core numerel_engine_client numerel_protoc_runner)
  target_include_directories(numdesk_pool_tests PRIVATE ${PROJECT_SOURCE_DIR}/numerengine/tests)
  target_compile_definitions(numdesk_pool_tests
    PRIVATE FAKE_ENGINE="$<TARGET_FILE:numdesk_fake_engine>"
            POOL_EXIT_PROBE="$<TARGET_FILE:numdesk_pool_exit_probe>")
  add_dependencies(numdesk_pool_tests numdesk_fake_engine numdesk_pool_exit_probe numerengine)
endif()
