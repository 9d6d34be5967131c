#pragma once
// Small helpers for tests that read PDF syntax from memory.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "cos/parser.hpp"
#include "render.hpp"

namespace quirepdf::testing {

// Every object of the input, each in its text form, separated by " | ".
inline std::string parse_and_show(std::string_view input) {
  cos::SliceReader reader(input);
  ParseState state(reader, "t");
  auto objects = cos::parse_objects(state);
  if (!objects) return "error: " + objects.error().text();
  std::string shown;
  for (const cos::Object& object : *objects) {
    if (!shown.empty()) shown += " | ";
    shown += display_rendered(object);
  }
  return shown;
}

inline cos::Object parse_one(std::string_view input) {
  cos::SliceReader reader(input);
  ParseState state(reader, "t");
  auto parsed = cos::parse_object(state);
  EXPECT_TRUE(parsed.has_value() && parsed->has_value()) << input;
  if (!parsed || !*parsed) return cos::Object();
  return std::move((*parsed)->object);
}

}  // namespace quirepdf::testing
