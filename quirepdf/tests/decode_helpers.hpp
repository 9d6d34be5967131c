#pragma once
// Helpers for tests of stream decoding: decode bytes through the filters of a dictionary
// written in PDF syntax, and make test data with Debian's python3 (zlib, base64, pikepdf).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include <gtest/gtest.h>

#include "cos/filter_chain.hpp"
#include "object_store_fake.hpp"

namespace quirepdf::testing {

// What decoding gave: the bytes read before the end or the first error, and that error.
struct Decoded {
  std::string bytes;
  std::string error;  // empty when the data ended normally
  friend bool operator==(const Decoded&, const Decoded&) = default;
};

inline void PrintTo(const Decoded& decoded, std::ostream* out) {
  *out << "bytes \"" << ::testing::PrintToString(decoded.bytes) << "\" error \"" << decoded.error
       << "\"";
}

// Decodes `raw` with the filters of the dictionary; a set-up failure shows as "setup: {text}".
inline Decoded decode(std::string_view dictionary_syntax, std::string_view raw,
                      std::uint64_t max_decoded = cos::kMaxDecodedStreamBytes) {
  FakeStore store;
  auto chain = cos::filter_chain(store, parse_dictionary(dictionary_syntax));
  if (!chain) return {{}, "chain: " + chain.error().text()};
  cos::SliceReader reader(raw);
  auto decoder = cos::open_decoder(*chain, reader, max_decoded);
  if (!decoder) return {{}, "setup: " + decoder.error().text()};
  Decoded decoded;
  if (auto read = cos::read_to_end(**decoder, decoded.bytes); !read)
    decoded.error = read.error().text();
  return decoded;
}

inline std::string from_hex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

// Runs a script with Debian's python3 (which has pikepdf) and returns what it printed.
inline std::string run_python(std::string_view script) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("quirepdf-oracle-" + std::to_string(::getpid()) + ".py");
  std::ofstream(path, std::ios::binary) << script;
  std::string output;
  FILE* pipe = popen(("/usr/bin/python3 '" + path.string() + "'").c_str(), "r");
  if (pipe != nullptr) {
    char buffer[65536];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << script;
  }
  std::filesystem::remove(path);
  return output;
}

}  // namespace quirepdf::testing
