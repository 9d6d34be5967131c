// Engine errors as the user reads them: each reply below is what the engine sends for a real
// failure (its note lists every cause, outermost first), and the text is what the run log, the
// document check and the message boxes show. No function, system call, error number or type
// of the engine's own reaches the user; every sentence starts with a capital; times read in
// seconds.
#include <gtest/gtest.h>

#include <regex>

#include "errors/translate_engine_error.hpp"
#include "errors/user_words.hpp"

namespace numdesk {
namespace {

struct ErrorTextCase {
  numerel::ErrorCode code;
  std::string key;  // the note the code carries
  std::string note;
  std::string shown;
};

// The text that `translateEngineError` throws for the reply.
std::string ShownText(numerel::ErrorCode code, const std::string& key, const std::string& note) {
  numerel::ResponseWrapper reply;
  reply.mutable_error()->set_error_code(code);
  (*reply.mutable_error()->mutable_notes())[key] = note;
  try {
    translateEngineError(reply);
  } catch (const std::exception& error) {
    return error.what();
  }
  ADD_FAILURE() << "nothing was thrown";
  return {};
}

// Every sentence of `text` starts with a capital (or a path, or a number).
void ExpectSentencesStartWithCapitals(const std::string& text) {
  const std::regex sentence_start(R"((?:^|[.?!]\s+|\r\n)(\S))");
  for (std::sregex_iterator at(text.begin(), text.end(), sentence_start), end; at != end; ++at) {
    const char c = (*at)[1].str().front();
    EXPECT_TRUE((c >= 'A' && c <= 'Z') || c == '/' || (c >= '0' && c <= '9'))
        << "a sentence starting with '" << c << "' in: " << text;
  }
}

TEST(EngineErrorText, InTheUsersWordsWithARemedyWhereThereIsOne) {
  const std::string permission =
      "The operating system denied you permission to read or write the file.\r\n";
  const std::string permission_remedy =
      "Check that you may read and write the file and its folder (its owner may have made it "
      "read-only), then try again.\r\n";
  const ErrorTextCase cases[] = {
      // A read-only PDF's save, and an image refused before its stamp in the same words.
      {numerel::Permission, "message",
       "save_changes()\r\naccess(/home/me/case/ro.pdf, W_OK)\r\nPermission denied (os error "
       "13)\r\n",
       permission + "Permission denied.\r\n" + permission_remedy},
      // The causes' text form of the engine's own error, a lower-case reason.
      {numerel::Corrupt, "message",
       "Open /home/me/case/cut.pdf\r\nthe file has no startxref, so its cross-reference data "
       "cannot be found\r\n",
       "The file is corrupt.\r\nOpen /home/me/case/cut.pdf.\r\nThe file has no startxref, so its "
       "cross-reference data cannot be found.\r\n"},
      {numerel::Corrupt, "message",
       "Error while reading stream's /Length: Type mismatch. Expected u64, found null.\r\n",
       "The file is corrupt.\r\nError while reading stream's /Length.\r\n"},
      {numerel::Corrupt, "message", "Type mismatch. Expected u64, found null.\r\n",
       "The file is corrupt."},
      {numerel::UnknownFileFormat, "message", "count_pages()\r\nerror_code: UnknownFileFormat\r\n",
       "The file format is not understood by this program."},
      {numerel::Permission, "message",
       "rename(/home/me/a.pdf, /home/me/b.pdf)\r\nPermission denied (os error 13)\r\n"
       "Permission denied (os error 13)\r\n",
       permission + "Permission denied.\r\n" + permission_remedy},
      // Not the system's refusal: a FIFO in the list. No remedy that does not apply.
      {numerel::Permission, "message", "not a regular file\r\n",
       permission + "Not a regular file.\r\n"},
      // A full disk says what to do.
      {numerel::OtherIoError, "message",
       "save_changes()\r\nwrite_changes\r\nNo space left on device (os error 28)\r\n",
       "No space left on device.\r\nFree some space on the disk, then try "
       "again.\r\n"},
      {numerel::OtherIoError, "message", "fdatasync()\r\nInput/output error (os error 5)\r\n",
       "Input/output error.\r\n"},
      {numerel::OtherIoError, "message", "save_changes()\r\n",
       "The engine could not read or write a file.\r\n"},
      {numerel::Internal, "message",
       "Call save() instead of save_changes() for new files.\r\nthe stamp took longer than "
       "30000 ms\r\n",
       "Internal error.\r\nThe stamp took longer than 30 seconds.\r\n"},
      {numerel::BadRequest, "explanation",
       "/home/me/scan.jpg: its name has 250 bytes, and an image's name may have at most 240; it "
       "is not stamped. Give it a shorter name",
       "/home/me/scan.jpg: its name has 250 bytes, and an image's name may have at most 240; it "
       "is not stamped. Give it a shorter name.\r\n"},
      {numerel::BadRequest, "explanation", "the new name a/b.pdf is not a plain file name",
       "The new name a/b.pdf is not a plain file name.\r\n"},
  };
  for (const ErrorTextCase& c : cases) {
    SCOPED_TRACE(c.note);
    const std::string shown = ShownText(c.code, c.key, c.note);
    EXPECT_EQ(shown, c.shown);
    for (const char* internal : {R"(\w\(\))", R"(\(os error)", R"(W_OK)", R"(Expected u64)",
                                 R"(\d ms\b)", R"(error_code)", R"(Type mismatch)"})
      EXPECT_FALSE(std::regex_search(shown, std::regex(internal))) << internal << " in: " << shown;
    ExpectSentencesStartWithCapitals(shown);
  }
}

TEST(EngineErrorText, TimesReadInSeconds) {
  const struct {
    std::string note, words;
  } cases[] = {
      {"did not connect within 30000 ms", "Did not connect within 30 seconds.\r\n"},
      {"within 1000 ms.", "Within 1 second.\r\n"},
      {"within 500 ms, then 2500 ms", "Within 0.5 seconds, then 2.5 seconds.\r\n"},
      // Not a time: a word that ends in the same letters, or digits inside a name.
      {"a4 ms-word and 5 msec", "A4 ms-word and 5 msec.\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(UserWords(c.note), c.words) << c.note;
  EXPECT_EQ(UserWords(""), "");
  EXPECT_EQ(UserWords("save_changes()\r\n"), "");
}

}  // namespace
}  // namespace numdesk
