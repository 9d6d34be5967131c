// Paths as OsString: every Linux file name survives the trip to UTF-16 and back.
#include "server/os_string.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "wire_helpers.hpp"

namespace numerlib::server {
namespace {

using ::testing::ElementsAreArray;

numerel::OsString units(std::initializer_list<std::uint32_t> values) {
  numerel::OsString text;
  for (auto value : values) text.add_chars(value);
  return text;
}

TEST(OsString, ConvertsPathsToUtf16Units) {
  const struct {
    const char* name;
    std::string path;
    std::vector<std::uint32_t> units;
  } cases[] = {
      {"ASCII", "/tmp/a b.pdf", {'/', 't', 'm', 'p', '/', 'a', ' ', 'b', '.', 'p', 'd', 'f'}},
      {"outside the basic plane as a surrogate pair", "A\xF0\x9F\x98\x80", {0x41, 0xD83D, 0xDE00}},
      {"two-byte and three-byte UTF-8", "\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC}},
      {"bytes that are not UTF-8 as lone surrogates",
       "x\xFF\xC3(\xED\xA0\x80",
       {'x', 0xDCFF, 0xDCC3, '(', 0xDCED, 0xDCA0, 0xDC80}},
      {"the empty path", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const numerel::OsString text = os_string_from_path(c.path);
    EXPECT_THAT(text.chars(), ElementsAreArray(c.units));
    EXPECT_EQ(path_from_os_string(text).native(), c.path);
  }
}

TEST(OsString, TakesTheLow16BitsOfEachElement) {
  // 0x1F600 is cut to the unit 0xF600, a private-use character.
  EXPECT_EQ(path_from_os_string(units({0x1F600})).native(), "\xEF\x98\x80");
  // A lone surrogate that stands for no byte has no Linux form and becomes U+FFFD.
  EXPECT_EQ(path_from_os_string(units({0xD800})).native(), "\xEF\xBF\xBD");
  EXPECT_EQ(path_from_os_string(units({0xD83D, 0xDE00})).native(), "\xF0\x9F\x98\x80");
}

// A NUL unit is found wherever path_from_os_string would make one, also from the high bits.
TEST(OsString, HoldsNulExactlyWhenThePathWouldHoldANulByte) {
  for (const auto& [text, nul] :
       std::vector<std::pair<numerel::OsString, bool>>{{units({'a', 0, 'b'}), true},
                                                       {units({'a', 0x10000}), true},
                                                       {units({'a', 'b', 0xDC80}), false},
                                                       {units({}), false}}) {
    EXPECT_EQ(holds_nul(text), nul);
    EXPECT_EQ(path_from_os_string(text).native().find('\0') != std::string::npos, nul);
  }
}

// A file whose name is not UTF-8 is found again after its path crossed the pipe.
TEST(OsString, AFileNameThatIsNotUtf8CrossesThePipeAndStillNamesTheFile) {
  std::string folder = (std::filesystem::temp_directory_path() / "numerlib-path-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::filesystem::path file =
      std::filesystem::path(folder) / "Bates \xE9t\xE9 \xF0\x9F\x93\x84.pdf";
  const int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);

  const std::filesystem::path listed = std::filesystem::directory_iterator(folder)->path();
  numerel::UndoResponse response;
  *response.mutable_new_file_path() = os_string_from_path(listed);
  const auto read = testing::decode<numerel::UndoResponse>(testing::encode(response));
  ASSERT_TRUE(read);
  const std::filesystem::path back = path_from_os_string(read->new_file_path());
  EXPECT_EQ(back, file);
  EXPECT_TRUE(std::filesystem::is_regular_file(back));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace numerlib::server
