#pragma once
// Runs protoc, the independent reader and writer of the schema, for the tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace numerlib::testing {

struct ProtocResult {
  int exit_code;
  std::string out;
  std::string err;
};

// The folder of the engine's numerel.proto, and of the desktop's copy.
std::filesystem::path engine_schema_dir();
std::filesystem::path desktop_schema_dir();

// Runs /usr/bin/protoc with `args`, feeding `input` on its standard input; no shell.
ProtocResult run_protoc(const std::vector<std::string>& args, std::string_view input = {});

// `protoc --encode=TYPE` of a text-format message against the schema in `schema_dir`.
std::string protoc_encode(std::string_view type, std::string_view text,
                          const std::filesystem::path& schema_dir = engine_schema_dir());
// `protoc --decode=TYPE` against the schema in `schema_dir`.
std::string protoc_decode(std::string_view type, std::string_view bytes,
                          const std::filesystem::path& schema_dir = engine_schema_dir());
std::string protoc_decode_raw(std::string_view bytes);

// Bytes from their values, for byte vectors in tests.
std::string bytes(std::initializer_list<int> values);

}  // namespace numerlib::testing
