target_sources(vitrel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/array.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/dict.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/doc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/factories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/literal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/obj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/obj_ref.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/stream.cpp)

if(NUMEREL_TESTS)
  numerel_add_test(vitrel_object_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/objects_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/containers_test.cpp
    LIBRARIES vitrel)
endif()
