/*
 * Checks the printf-style filling of resource texts: %s takes a QString, %hs a std::string, %d and
 * %u integers, and %% gives one percent sign. A conversion with no argument of its kind is left as
 * written. Texts are also fetched from the string table by number, with or without arguments.
 */
#include <gtest/gtest.h>

#include "resources/resource_format.hpp"
#include "resources/string_table.hpp"

namespace numdesk {
namespace {

TEST(ResourceFormat, ConversionsTakeArgumentsOfTheirKindInOrder) {
  struct Case {
    QString format;
    std::initializer_list<FormatArgument> arguments;
    QString expected;
  };
  const Case cases[] = {
      {"Numerel - %s", {QStringLiteral("list.nmv4")}, "Numerel - list.nmv4"},
      {"%s: %hs", {QStringLiteral("a"), std::string("caf\xc3\xa9")}, "a: caf\u00e9"},
      {"recent%d", {std::int64_t{3}}, "recent3"},
      {"100%% of %u", {std::int64_t{7}}, "100% of 7"},
      // No argument, or one of another kind: the conversion stays as written.
      {"%s and %s", {QStringLiteral("one")}, "one and %s"},
      {"%d", {QStringLiteral("not a number")}, "%d"},
      {"%x %", {}, "%x %"},
      {"%s", {QStringLiteral("%s%d")}, "%s%d"},  // an argument's text is not a format
  };
  // The format is streamed with each failure so the case that failed can be told apart.
  for (const Case& c : cases)
    EXPECT_EQ(FormatText(c.format, c.arguments), c.expected) << c.format.toStdString();
}

TEST(ResourceFormat, TextsComeFromTheTableByNumber) {
  EXPECT_EQ(FormatResourceString(61277, {QStringLiteral("/x/a.nmv4")}),
            "This document list has changed. \r\n\r\nSave it to /x/a.nmv4?");
  EXPECT_EQ(LoadResourceString(61304), "Software\\Tallowmere\\Numerel\\1.0");
  // A number with no text in the table loads as an empty QString rather than failing.
  EXPECT_EQ(LoadResourceString(1), QString());
}

}  // namespace
}  // namespace numdesk
