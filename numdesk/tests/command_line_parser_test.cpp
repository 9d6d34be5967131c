// The desktop's command line: the file and the three flags, in the forms users write them.
#include <gtest/gtest.h>

#include "shell/command_line_help.hpp"
#include "shell/command_line_parser.hpp"

namespace numdesk {
namespace {

struct CommandLineCase {
  QStringList arguments;
  QString file;
  std::int32_t todo;
  std::int32_t pagecount;
};

TEST(CommandLineParser, FlagsFileAndPageCount) {
  const std::vector<CommandLineCase> cases = {
      {{"/pagecount", "12", "report.pdf", "/stamp"}, "report.pdf", 1, 12},
      {{"-PAGECOUNT", "12", "report.pdf", "-Stamp"}, "report.pdf", 1, 12},
      // The undo flag does not end the wait for the page count.
      {{"/pagecount", "/undo", "7", "report.pdf"}, "report.pdf", 2, 7},
      // The file name is taken as the page count: no file.
      {{"/pagecount", "report.pdf"}, "", 0, 0},
      {{"/stamp"}, "", 1, 0},
      {{"report.nmv4"}, "report.nmv4", 0, 0},
      // The last of stamp and undo counts.
      {{"/stamp", "-undo", "a.pdf"}, "a.pdf", 2, 0},
      {{"/undo", "/STAMP", "a.pdf"}, "a.pdf", 1, 0},
      // A "/" argument that names no flag is an absolute path.
      {{"/home/me/lists/case.nmv4", "/stamp"}, "/home/me/lists/case.nmv4", 1, 0},
      {{"/stampede.pdf"}, "/stampede.pdf", 0, 0},
      // Unknown dash flags are ignored; only the first file counts.
      {{"-verbose", "first.pdf", "second.pdf"}, "first.pdf", 0, 0},
      // The page count is read as the C library reads an integer.
      {{"/pagecount", "  +42abc", "a.pdf"}, "a.pdf", 0, 42},
      {{"/pagecount", "x12", "a.pdf"}, "a.pdf", 0, 0},
      {{"/pagecount", " -3", "a.pdf"}, "a.pdf", 0, -3},
      // A leading dash makes a flag, so the next argument is the page count.
      {{"/pagecount", "-3", "a.pdf"}, "", 0, 0},
      {{"/pagecount", "99999999999", "a.pdf"}, "a.pdf", 0, 2147483647},
  };
  for (const CommandLineCase& c : cases) {
    CommandLineParser parser;
    parser.ParseArguments(QStringList{"Numerel"} + c.arguments);
    const QString shown = c.arguments.join(u' ');
    EXPECT_EQ(parser.file_name(), c.file) << shown.toStdString();
    EXPECT_EQ(parser.todo(), c.todo) << shown.toStdString();
    EXPECT_EQ(parser.pagecount(), c.pagecount) << shown.toStdString();
  }
}

// Only the help forms ask for the usage; a path or a flag that merely starts alike does not.
TEST(CommandLineParser, HelpIsAskedForByItsOwnForms) {
  const struct {
    QStringList arguments;
    bool asks;
  } cases[] = {
      {{"Numerel", "--help"}, true},
      {{"Numerel", "-HELP"}, true},
      {{"Numerel", "a.pdf", "-h"}, true},
      {{"Numerel", "/?"}, true},
      {{"Numerel", "-?"}, true},
      {{"Numerel"}, false},
      {{"--help"}, false},  // the program's own name
      {{"Numerel", "/help"}, false},
      {{"Numerel", "--helpful"}, false},
      {{"Numerel", "help"}, false},
      {{"Numerel", "/stamp", "a.pdf"}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AsksForHelp(c.arguments), c.asks) << c.arguments.join(u' ').toStdString();
  EXPECT_TRUE(CommandLineUsage().ends_with('\n'));
}

}  // namespace
}  // namespace numdesk
