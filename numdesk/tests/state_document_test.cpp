// The state document's files: their exact bytes, what loading a damaged or missing file does,
// and what the user is told when a file cannot be read or written. Python's json module reads
// every file written here as an independent judge of its form.
#include <QAbstractButton>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "numerel_test/temp_dir.hpp"
#include "numerel_test/tool_run.hpp"
#include "settings/file_bytes.hpp"
#include "settings/list_path_text.hpp"
#include "settings/local_path.hpp"
#include "settings/state_document.hpp"
#include "settings/state_file_messages.hpp"
#include "state_pages_fixture.hpp"
#include "user_text_checks.hpp"

namespace numdesk::test_pages {
namespace {

// The file as Python reads it (strict UTF-8 and JSON), written again compactly with sorted keys
// and without escaping non-ASCII: the same bytes when the file has the form it should.
std::string PythonCompactForm(const fs::path& file) {
  // json.load with an explicit utf-8 encoding rejects invalid bytes, and dumps with sort_keys and
  // (',', ':') separators gives the compact sorted form.
  const auto run = numerel_test::run_tool_capturing(
      {"python3", "-c",
       "import json, sys\n"
       "with open(sys.argv[1], encoding='utf-8') as f: value = json.load(f)\n"
       "sys.stdout.buffer.write(json.dumps(value, ensure_ascii=False, sort_keys=True,\n"
       "                                   separators=(',', ':')).encode('utf-8'))\n",
       file.string()});
  // A nonzero exit means Python could not read the file as UTF-8 JSON; its stderr is shown with
  // the failure.
  EXPECT_EQ(run.exit_status, 0) << run.err;
  return run.out;
}

std::string BatesText(StatePagesFixture& wizard, int id) {
  return ControlOf<QLineEdit>(wizard.bates, id).text().toStdString();
}

// The defaults written by a new set of pages must equal kDefaultStateText exactly and be unchanged
// by Python's rewrite.
TEST(StateDocumentFiles, AFreshWizardWritesItsDefaultsCompactlyInKeyOrder) {
  StatePagesFixture wizard;
  TempDir dir;
  const fs::path file = dir.path() / "Numerel4.settings";
  WriteStateDocument(wizard.pages, PathText(file));

  EXPECT_EQ(read_file(file), kDefaultStateText);
  EXPECT_EQ(PythonCompactForm(file), kDefaultStateText);
  // The pages save in the order List, Bates, Run, Rename, while the file lists its keys sorted as
  // Bates, List, Rename, Run.
  EXPECT_EQ(wizard.log,
            (CallLog{"List.SaveJson", "Bates.SaveJson", "Run.SaveJson", "Rename.SaveJson"}));
  // The snapshot of a file saved and not changed since equals the state's text; saving again
  // changes no byte.
  EXPECT_EQ(StateDocumentText(wizard.pages), read_file(file));
  WriteStateDocument(wizard.pages, PathText(file));
  EXPECT_EQ(read_file(file), kDefaultStateText);
  // ReadFileBytes, given the path as text, returns the same bytes as a direct read of the file.
  EXPECT_EQ(ReadFileBytes(PathText(file)), kDefaultStateText);
}

// A file in the written form, loaded into the pages and written again, comes back byte for
// byte: every key reaches its control or member and returns from it.
TEST(StateDocumentFiles, LoadedFilesAreWrittenBackByteForByte) {
  struct Case {
    const char* name;
    QStringList rows;  // what the list page holds after loading the file's "List"
    std::string text;
  };
  // The first case sets every key away from its default, the second exercises escaping and text
  // that is not ASCII, and the third uses -1 for unselected combo boxes.
  const Case cases[] = {
      {"every key away from its default",
       {"/docs/a.pdf", "/docs/b c.tif"},
       R"({"Bates":{"Distance":"1.5","DoAlternate":true,"DoNumberDodge":true,"FontName":11,)"
       R"("FontSize":"12.5","Location":5,"NumberText":"ABC\r\n000100"},)"
       R"("List":["/docs/a.pdf","/docs/b c.tif"],)"
       R"("Rename":{"RenameDoc":7,"RenameDocCustom":"[file-name]","RenamePage":3,)"
       R"("RenamePageCustom":"P[#]"},"Run":{"AddBates":false,"CSV":"a,b\r\n1,2\r\n",)"
       R"("CreateLabels":true,"Log":"Stamped.\r\nDone.\r\n","SheetCombo":14,)"
       R"("StampFirstPages":false,"UndoBates":false}})"},
      {"non-ASCII text as UTF-8, escapes for quotes, backslashes and control characters",
       {QString::fromUtf8("/docs/Zo\u00eb/\u65e5\u672c.pdf"),
        PathText(fs::path("/docs/caf\xe9.pdf"))},
       "{\"Bates\":{\"Distance\":\"\\\"q\\\" \\\\ \\t\",\"DoAlternate\":false,"
       "\"DoNumberDodge\":false,\"FontName\":0,\"FontSize\":\"10\",\"Location\":0,"
       "\"NumberText\":\"M\u00fcller & S\u00f6hne \u2014 \u6771\u4eac \U0001F600\\r\\n000001\"},"
       "\"List\":[\"/docs/Zo\u00eb/\u65e5\u672c.pdf\",\"/docs/caf\\u0000e9.pdf\"],"
       "\"Rename\":{\"RenameDoc\":0,\"RenameDocCustom\":\"[#]\u00a0x\",\"RenamePage\":0,"
       "\"RenamePageCustom\":\"\"},\"Run\":{\"AddBates\":true,\"CSV\":\"\u00e9\","
       "\"CreateLabels\":false,"
       "\"Log\":\"bell \\u0007\",\"SheetCombo\":0,\"StampFirstPages\":false,\"UndoBates\":false}}"},
      {"lists without a selection and no action chosen",
       {},
       R"({"Bates":{"Distance":"0.2","DoAlternate":false,"DoNumberDodge":false,"FontName":-1,)"
       R"("FontSize":"10","Location":-1,"NumberText":""},"List":[],)"
       R"("Rename":{"RenameDoc":0,"RenameDocCustom":"","RenamePage":0,"RenamePageCustom":""},)"
       R"("Run":{"AddBates":false,"CSV":"","CreateLabels":false,"Log":"","SheetCombo":-1,)"
       R"("StampFirstPages":false,"UndoBates":false}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatePagesFixture wizard;
    TempDir dir;
    const fs::path file = dir.write("list.nmv4", c.text);
    // The last argument false means the List section is loaded too, so List.LoadJson must run
    // exactly once with the file's List value.
    LoadStateDocument(wizard.pages, PathText(file), false);
    ASSERT_EQ(wizard.list.loaded.size(), 1u);
    EXPECT_EQ(wizard.list.loaded[0], json::parse(c.text)["List"]);

    // The fixture's list page only records the JSON it was given, so its rows are set by hand
    // before writing so that the List array can come back.
    wizard.list.rows = c.rows;
    const fs::path saved = dir.path() / "saved.nmv4";
    WriteStateDocument(wizard.pages, PathText(saved));
    EXPECT_EQ(read_file(saved), c.text);
    EXPECT_EQ(PythonCompactForm(saved), c.text);
  }
}

TEST(StateDocumentFiles, ListPathsKeepTheirBytesThroughAFile) {
  StatePagesFixture wizard;
  // The first path holds the bytes 0xE9, 0xFF and 0xFE, which are not UTF-8; the second is
  // ordinary Unicode text, including a character outside the BMP.
  const QStringList rows = {PathText(fs::path("/docs/caf\xe9/\xff\xfe.pdf")),
                            QString::fromUtf8("/docs/\u00e9t\u00e9 \U0001F600.pdf")};
  wizard.list.rows = rows;
  TempDir dir;
  const fs::path file = dir.path() / "rows.nmv4";
  WriteStateDocument(wizard.pages, PathText(file));
  EXPECT_NE(read_file(file).find(R"("List":["/docs/caf\u0000e9/\u0000ff\u0000fe.pdf",)"),
            std::string::npos);

  LoadStateDocument(wizard.pages, PathText(file), false);
  ASSERT_EQ(wizard.list.loaded.size(), 1u);
  const QStringList loaded = ListRowsFromJson(wizard.list.loaded[0]);
  // Loading the file gives back the same row strings, and LocalPath turns the first row back into
  // its original raw bytes.
  EXPECT_EQ(loaded, rows);
  EXPECT_EQ(LocalPath(loaded[0]).native(), "/docs/caf\xe9/\xff\xfe.pdf");
}

TEST(StateDocumentFiles, FilesAreFoundByPathsWithUnicodeAndNonUtf8Bytes) {
  TempDir dir;
  // One folder name is valid UTF-8; the other holds the lone byte 0xE9.
  for (const char* folder_name : {"Zo\xc3\xab \xe6\x9d\xb1\xe4\xba\xac", "caf\xe9"}) {
    SCOPED_TRACE(folder_name);
    const fs::path folder = dir.path() / folder_name;
    fs::create_directory(folder);
    const QString path = PathText(folder / "liste.nmv4");

    StatePagesFixture written;
    // Control 1011 is the Bates page's Distance field, so reading it back shows the file was found
    // and loaded through that path.
    ControlOf<QLineEdit>(written.bates, 1011).setText("7");
    WriteStateDocument(written.pages, path);
    // The folder holds only the written file under its own name, with no other entry left beside
    // it.
    EXPECT_EQ(numerel_test::folder_entries(folder), std::vector<std::string>{"liste.nmv4"});
    EXPECT_EQ(ReadFileBytes(path), read_file(folder / "liste.nmv4"));

    StatePagesFixture read;
    LoadStateDocument(read.pages, path, false);
    EXPECT_EQ(BatesText(read, 1011), "7");
  }
}

// This records which of the two library exceptions each case expects.
enum class Raised { ParseError, TypeError };

// Damaged files raise the JSON library's own exceptions; what loaded before stays loaded.
TEST(LoadStateDocument, DamagedFilesRaiseTheLibrarysErrorsAndKeepWhatLoadedBefore) {
  struct Case {
    const char* name;
    std::string text;
    bool skip_list;
    Raised raised;
    std::string message;
    CallLog calls;
    std::string distance;   // Bates 1011 afterwards
    std::string font_size;  // Bates 1014 afterwards
    bool dodge;             // Bates 1015 afterwards
  };
  // For example, nested(3) gives "[[[]]]".
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The 60000-deep case is refused by the parser before any page loads, while 14 arrays inside the
  // outer object and Bates make exactly the 16 levels allowed, so it parses and the Bates page
  // fails at NumberText after Distance and FontSize are set.
  const Case cases[] = {
      {"nested far deeper than a state file is: no page loads, nothing overflows",
       R"({"List":[],"Bates":{"NumberText":)" + nested(60000) + "}}",
       false,
       Raised::ParseError,
       "[json.exception.parse_error.101] parse error: objects and arrays nested deeper than 16 "
       "levels",
       {},
       "0.2",
       "10",
       false},
      {"nested as deep as may be: read, and refused by the page",
       R"({"Bates":{"Distance":"0.7","FontSize":"9","NumberText":)" + nested(14) + "}}",
       false,
       Raised::TypeError,
       "[json.exception.type_error.302] type must be string, but is array",
       {"List.LoadJson", "Bates.LoadJson"},
       "0.7",
       "9",
       false},
      {"not JSON",
       "Numerel",
       false,
       Raised::ParseError,
       "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
       "parsing value - invalid literal; last read: 'N'",
       {},
       "0.2",
       "10",
       false},
      {"empty",
       "",
       false,
       Raised::ParseError,
       "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
       "parsing value - unexpected end of input; expected '[', '{', or a literal",
       {},
       "0.2",
       "10",
       false},
      {"null: the list loads no rows, the Bates page fails at its first key",
       "null",
       false,
       Raised::TypeError,
       "[json.exception.type_error.302] type must be string, but is null",
       {"List.LoadJson", "Bates.LoadJson"},
       "0.2",
       "10",
       false},
      {"null without the list",
       "null",
       true,
       Raised::TypeError,
       "[json.exception.type_error.302] type must be string, but is null",
       {"Bates.LoadJson"},
       "0.2",
       "10",
       false},
      {"an array: no page loads",
       "[]",
       false,
       Raised::TypeError,
       "[json.exception.type_error.305] cannot use operator[] with a string argument with array",
       {},
       "0.2",
       "10",
       false},
      {"Bates without FontSize: Distance loads and nothing after it",
       R"({"Bates":{"Distance":"0.7","NumberText":"X","DoNumberDodge":true},"List":[]})",
       false,
       Raised::TypeError,
       "[json.exception.type_error.302] type must be string, but is null",
       {"List.LoadJson", "Bates.LoadJson"},
       "0.7",
       "10",
       false},
      {"a string where a boolean belongs",
       R"({"Bates":{"Distance":"1","FontSize":"9","NumberText":"X","DoNumberDodge":"yes"}})",
       false,
       Raised::TypeError,
       "[json.exception.type_error.302] type must be boolean, but is string",
       {"List.LoadJson", "Bates.LoadJson"},
       "1",
       "9",
       false},
      {"Bates is a number",
       R"({"Bates":7})",
       false,
       Raised::TypeError,
       "[json.exception.type_error.305] cannot use operator[] with a string argument with number",
       {"List.LoadJson", "Bates.LoadJson"},
       "0.2",
       "10",
       false},
      {"Run missing: Bates loads whole, Run fails at Log",
       R"({"Bates":{"Distance":"2","FontSize":"8","NumberText":"X","DoNumberDodge":true,)"
       R"("DoAlternate":false,"FontName":1,"Location":2}})",
       false,
       Raised::TypeError,
       "[json.exception.type_error.302] type must be string, but is null",
       {"List.LoadJson", "Bates.LoadJson", "Run.LoadJson"},
       "2",
       "8",
       true},
  };
  // Each case starts from fresh default pages, so the expected control values are the defaults
  // unless the case's file set them before the throw.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatePagesFixture wizard;
    TempDir dir;
    const QString path = PathText(dir.write("damaged.nmv4", c.text));
    try {
      // When skip_list is true, List.LoadJson is not called, which is why the second null case
      // logs only Bates.
      LoadStateDocument(wizard.pages, path, c.skip_list);
      ADD_FAILURE() << "nothing raised";
    } catch (const json::parse_error& error) {
      EXPECT_EQ(c.raised, Raised::ParseError);
      EXPECT_EQ(error.what(), c.message);
    } catch (const json::type_error& error) {
      EXPECT_EQ(c.raised, Raised::TypeError);
      EXPECT_EQ(error.what(), c.message);
    }
    // The log includes the page whose LoadJson threw, and every control keeps whatever it was
    // given before the exception.
    EXPECT_EQ(wizard.log, c.calls);
    EXPECT_EQ(BatesText(wizard, 1011), c.distance);
    EXPECT_EQ(BatesText(wizard, 1014), c.font_size);
    // Control 1015 is checked only in the Run-missing case, where Bates loads fully and
    // DoNumberDodge is true.
    EXPECT_EQ(ControlOf<QAbstractButton>(wizard.bates, 1015).isChecked(), c.dodge);
  }
}

TEST(LoadStateDocument, AFileThatCannotBeReadLoadsNothingAndIsReportedOnlyWhenAsked) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder.nmv4");
  struct Case {
    const char* name;
    fs::path path;
    std::string reason;
  };
  const Case cases[] = {
      {"missing", dir.path() / "missing.nmv4", "No such file or directory."},
      {"a folder", dir.path() / "folder.nmv4", "Not a regular file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatePagesFixture wizard;
    const QString path = PathText(c.path);
    // By default an unreadable file is passed over silently.
    EXPECT_NO_THROW(LoadStateDocument(wizard.pages, path, false));
    EXPECT_EQ(ReadFileBytes(path), "");
    try {
      // UnreadableFile::Raise turns the same condition into a StateFileError whose what() is the
      // bare reason.
      LoadStateDocument(wizard.pages, path, false, UnreadableFile::Raise);
      ADD_FAILURE() << "nothing raised";
    } catch (const StateFileError& error) {
      EXPECT_EQ(error.what(), c.reason);
      // The open message is the prefix, the path, CRLF and then the reason.
      EXPECT_EQ(OpenErrorMessage(path, error),
                "Error while trying to open " + path + "\r\n" + QString::fromStdString(c.reason));
    }
    EXPECT_TRUE(wizard.log.empty());
    // Neither call touched a page, so the state still renders as the defaults.
    EXPECT_EQ(StateDocumentText(wizard.pages), kDefaultStateText);
  }
}

TEST(LoadStateDocument, ALibraryErrorReadsInTheOpenMessageInTheUsersTerms) {
  const struct {
    const char* text;
    QString said;
  } cases[] = {
      {"[1]",
       "The file is not a document list of this program: a setting in it is missing or of "
       "the wrong kind."},
      {"{\"Bates\":{\"Distance\":7}}",
       "The file is not a document list of this program: a setting in it is missing or of the "
       "wrong kind."},
      {"{\n  \"List\": [,]}",
       "The file is not a document list: its text cannot be read (line 2, "
       "column 12)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    StatePagesFixture wizard;
    TempDir dir;
    const QString path = PathText(dir.write("list.nmv4", c.text));
    try {
      LoadStateDocument(wizard.pages, path, false);
      ADD_FAILURE() << "nothing raised";
    } catch (const std::exception& error) {
      EXPECT_EQ(OpenErrorMessage(path, error),
                "Error while trying to open " + path + "\r\n" + c.said);
    }
  }
}

// The settings file could not be read, nor a copy of it be kept: the copy's failure is told in
// the system's words, without its number.
TEST(DamagedSettingsMessage, ACopyThatCannotBeKeptSaysWhyInTheUsersWords) {
  // A parse error at byte 3, created directly with no JSON context.
  const nlohmann::json::parse_error damaged =
      nlohmann::json::parse_error::create(101, 3, "unexpected end of input", nullptr);
  // The copy of the damaged file failed with EROFS.
  const QString said =
      DamagedSettingsMessage(QStringLiteral("/home/me/.config/Numerel4.settings"),
                             std::unexpected(platform::IoError::from_errno(EROFS)), damaged);
  // The reason is the system's text for EROFS, without the errno number.
  EXPECT_TRUE(
      said.contains("No copy of the file could be kept (Read-only file system), so it "
                    "is left as it is"))
      << said.toStdString();
  numdesk_test::ExpectUserWords(said);
}

TEST(WriteStateDocument, AFileThatCannotBeWrittenRaisesWithItsPathAndReason) {
  StatePagesFixture wizard;
  TempDir dir;
  // The parent folder "nowhere" does not exist, so opening the file fails.
  const fs::path file = dir.path() / "nowhere" / "list.nmv4";
  try {
    WriteStateDocument(wizard.pages, PathText(file));
    ADD_FAILURE() << "nothing raised";
  } catch (const StateFileError& error) {
    // what() for a write failure is the path, a colon and then the reason, unlike the read case,
    // which gives only the reason.
    const std::string expected = file.string() + ": No such file or directory.";
    EXPECT_EQ(error.what(), expected);
    EXPECT_EQ(SaveErrorMessage(error),
              "Unexpected error while saving:\r\n" + QString::fromStdString(expected));
  }
  // A failed write does not create the missing parent folder.
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
}

}  // namespace
}  // namespace numdesk::test_pages
