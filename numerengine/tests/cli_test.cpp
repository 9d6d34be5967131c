// The engine's command line: what each command prints, where, and its exit code.
#include <gtest/gtest.h>

#include "engine_fixtures.hpp"
#include "engine_process.hpp"

namespace numerengine::testing {
namespace {

// exit_code is empty when wait() yields no code, so tests that need a code assert it is present
// before reading it.
struct Outcome {
  std::optional<int> exit_code;
  std::string out;
  std::string err;
};

// Each call starts one engine in a fresh TempDir with NUMERENGINE_LOG set to log_level. The
// default "error" keeps log lines out of the output, so tests can compare exact text.
Outcome run_engine(const std::vector<std::string>& arguments,
                   std::optional<std::string> log_level = "error") {
  TempDir dir;
  EngineProcess engine(dir.path(), arguments, {{"NUMERENGINE_LOG", log_level}});
  // The process is waited for first, so the captured streams hold all it wrote.
  const std::optional<int> code = engine.wait();
  return {code, engine.standard_output(), engine.standard_error()};
}

TEST(CommandLine, WithoutACommandNothingHappens) {
  // No log level is given, which the log-level test shows means trace, yet both streams stay empty
  // without a command.
  const Outcome outcome = run_engine({}, std::nullopt);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

TEST(CommandLine, CountPagesPrintsTheCountAlone) {
  TempDir files;
  // An 11-page PDF with object streams and a three-frame TIFF with an upper-case extension. The
  // expected counts come from qpdf and identify, not from constants.
  qpdf_rewrite(simple_pdf(11), {"--object-streams=generate"}, files / "doc.pdf");
  make_image({"-size", "8x8", "xc:red", "xc:green", "xc:blue"}, files / "scan.TIF");
  const struct {
    const char* name;
    unsigned expected;
  } cases[] = {
      {"doc.pdf", *qpdf_page_count(files / "doc.pdf")},
      {"scan.TIF", identify_frame_count(files / "scan.TIF")},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run_engine({"count-pages", (files / c.name).string()});
    EXPECT_EQ(outcome.exit_code, 0) << c.name;
    // The count and a newline only, for example "11\n".
    EXPECT_EQ(outcome.out, std::to_string(c.expected) + "\n") << c.name;
    EXPECT_EQ(outcome.err, "") << c.name;
  }
}

TEST(CommandLine, FailuresPrintErrorAndExitWith1) {
  TempDir files;
  write_file(files / "letter.docx", "PK");
  const Outcome unknown = run_engine({"count-pages", (files / "letter.docx").string()});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.out, "");
  // A file named .docx holding "PK" fails as UnknownFileFormat: the error goes to standard error
  // as "Error: " and its text, with exit code 1 and nothing on standard output.
  EXPECT_EQ(unknown.err, "Error: error_code: UnknownFileFormat\n");

  const Outcome missing = run_engine({"count-pages", (files / "gone.pdf").string()});
  EXPECT_EQ(missing.exit_code, 1);
  // The note's message itself ends in an escaped "\r\n".
  EXPECT_EQ(missing.err,
            "Error: error_code: NotFound notes {key: \"message\" value: \"No such file or "
            "directory (os error 2)\\r\\n\"}\n");
}

TEST(CommandLine, TheLogLevelComesFromTheEnvironment) {
  TempDir files;
  write_file(files / "doc.pdf", simple_pdf(2));
  const std::string path = (files / "doc.pdf").string();
  // The default, and any value that is no level, is trace: log lines come before the count.
  for (std::optional<std::string> level :
       {std::optional<std::string>(), std::optional<std::string>("off"),
        std::optional<std::string>("TRACE")}) {
    // A trace line must appear and the count must come last, so the output ends in "\n2\n".
    const Outcome outcome = run_engine({"count-pages", path}, level);
    EXPECT_NE(outcome.out.find(" TRACE [quirepdf::cos::path] looking up /Root/Pages/Count\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_TRUE(outcome.out.ends_with("\n2\n"));
  }
  // Level names match in any case: "Debug" logs debug lines but no trace lines, and "WARN" leaves
  // only "2\n".
  const Outcome debug = run_engine({"count-pages", path}, "Debug");
  EXPECT_NE(debug.out.find(" DEBUG [numerengine::server::count] Counting the pages of " + path),
            std::string::npos);
  EXPECT_EQ(debug.out.find("TRACE"), std::string::npos);
  EXPECT_EQ(run_engine({"count-pages", path}, "WARN").out, "2\n");
}

TEST(CommandLine, TheParserRefusesBadCommandLines) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"count-pages"}, std::vector<std::string>{"stamp", "x.pdf"},
        std::vector<std::string>{"count-pages", "a.pdf", "b.pdf"}}) {
    const Outcome outcome = run_engine(arguments);
    // Parser refusals exit with a code that is neither 0 nor 1, so they are told apart from
    // command failures.
    ASSERT_TRUE(outcome.exit_code);
    EXPECT_NE(*outcome.exit_code, 0);
    EXPECT_NE(*outcome.exit_code, 1);
    EXPECT_FALSE(outcome.err.empty());
  }
  // Help exits with 0 and names every command with its description.
  const Outcome help = run_engine({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* text :
       {"run-server", "Runs a pipe server and waits for clients to connect", "count-pages",
        "Counts the pages in a PDF file", "connect-to-server", "Connect to a pipe server."})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace numerengine::testing
