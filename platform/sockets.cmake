# Local sockets in place of named pipes, and child programs started without a shell.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/child_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/local_socket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/pipe_name.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/search_path.cpp)

if(NUMEREL_TESTS)
  numerel_add_test(platform_socket_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/child_process_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/frame_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/local_socket_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/pipe_name_test.cpp
    LIBRARIES platform)
endif()
