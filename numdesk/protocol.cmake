# The desktop's message classes, generated from its own copy of the schema. They share names
# with the engine's (package numerel), so no program may link both: numdesk never links
# numerel_proto or numerlib. Like the engine's, this is protoc's code: no project warnings, and
# its header is a system header.
set(numdesk_generated_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${numdesk_generated_dir}/protocol)
add_library(numerel_desktop_proto STATIC)
protobuf_generate(TARGET numerel_desktop_proto LANGUAGE cpp APPEND_PATH
  PROTOS ${PROJECT_SOURCE_DIR}/numerlib/src/server/desktop/numerel.proto
  PROTOC_OUT_DIR ${numdesk_generated_dir}/protocol)
target_include_directories(numerel_desktop_proto SYSTEM PUBLIC ${numdesk_generated_dir})
target_link_libraries(numerel_desktop_proto PUBLIC protobuf::libprotobuf)

target_sources(numdesk_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src/protocol/os_string_units.cpp)
target_link_libraries(numdesk_core PUBLIC numerel_desktop_proto)
