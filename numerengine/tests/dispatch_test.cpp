// The URI table: exact URIs, request members by URI, the pending save's life between requests,
// the request id, and the replies of the folder and font requests.
#include "server/request_dispatch.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine_fixtures.hpp"
#include "platform/log.hpp"
#include "server/message_handling.hpp"
#include "server/os_string.hpp"

namespace numerengine::server {
namespace {

using platform::log::Level;
using testing::ScopedEnv;
using testing::TempDir;

// Only the URI and id are set, so no request member is filled in, and a handler reached by it gets
// an empty request of its own kind.
numerel::RequestWrapper request(const std::string& uri, const std::string& id = {}) {
  numerel::RequestWrapper wrapper;
  wrapper.set_uri(uri);
  wrapper.set_id(id);
  return wrapper;
}

// A missing reply fails the test, naming the URI. A default response is then returned, so the
// caller's own checks fail instead of reading an empty optional.
numerel::ResponseWrapper answer(ServerState& state, numerel::RequestWrapper wrapper) {
  std::optional<numerel::ResponseWrapper> response = dispatch_request(state, wrapper);
  EXPECT_TRUE(response) << wrapper.uri();
  return response.value_or(numerel::ResponseWrapper());
}

// The state as a stamp would leave it (stamping itself comes later).
void set_pending_image(ServerState& state) {
  state.pending_save = PendingSave{PendingSave::Image{"/x/image.tif", magick::StampedCopy()}};
}

// Each call sends one save. The tests call it twice in a row: the first consumes whatever is
// pending, and the second must find nothing.
numerel::ErrorCode save_code(ServerState& state) {
  const numerel::ResponseWrapper response = answer(state, request("/nmv/save"));
  EXPECT_TRUE(response.has_error());
  return response.error().error_code();
}

// Member order matters: data_home exists before env points XDG_DATA_HOME at it, and on teardown
// env is put back before the folder goes. Every folder the server creates thus lands inside the
// temporary one.
class Dispatch : public ::testing::Test {
 protected:
  TempDir data_home;
  ScopedEnv env{"XDG_DATA_HOME", data_home.path().string()};
  ServerState state;
};

// Each URI misses a known one by one detail: case, a trailing blank or slash, a missing leading
// slash, emptiness, or, in the 19-byte string, a NUL and an x after the 17 bytes of a known URI.
// Matching must therefore compare whole strings.
TEST_F(Dispatch, UnknownUrisAreAnsweredAndKeepThePendingSave) {
  for (const std::string& uri : std::vector<std::string>{
           "/nmv/Save", "/NMV/COUNTPAGES", "/nmv/countpages ", "nmv/countpages", "/nmv/countpages/",
           "", std::string("/nmv/get_undo_dir\0x", 19)}) {
    set_pending_image(state);
    // The id is made from the URI, so an echoed id proves the error reply still carries the
    // request's own id.
    const numerel::ResponseWrapper response = answer(state, request(uri, "id-" + uri));
    EXPECT_EQ(response.request_id(), "id-" + uri);
    ASSERT_TRUE(response.has_error()) << uri;
    EXPECT_EQ(response.error().error_code(), numerel::NoSuchUri);
    // The only note is the URI exactly as sent, NUL byte included.
    ASSERT_EQ(response.error().notes().size(), 1u);
    EXPECT_EQ(response.error().notes().at("uri"), uri);
    // Still pending: the save reaches the image saver, which finds no stamped copy.
    EXPECT_EQ(save_code(state), numerel::NotFound) << uri;
    EXPECT_EQ(save_code(state), numerel::NoPendingSave) << uri;
  }
}

TEST_F(Dispatch, EveryKnownUriButSaveDiscardsThePendingSave) {
  for (const char* uri : {"/nmv/countpages", "/nmv/stamp", "/nmv/undo", "/nmv/get_undo_dir",
                          "/nmv/initialize_fonts"}) {
    // The pending save is set again before each URI, so every pass tests that URI alone.
    set_pending_image(state);
    // The request members stay empty, so several handlers fail. The pending save must be gone
    // whether a handler succeeds or not, and the reply itself is not checked.
    numerel::RequestWrapper wrapper = request(uri);
    (void)dispatch_request(state, wrapper);
    EXPECT_FALSE(state.pending_save) << uri;
    EXPECT_EQ(save_code(state), numerel::NoPendingSave) << uri;
  }
}

TEST_F(Dispatch, TheHandlerGetsItsOwnMemberOrAnEmptyOne) {
  TempDir dir;
  testing::write_file(dir / "doc.pdf", testing::simple_pdf(4));
  numerel::RequestWrapper own = request("/nmv/countpages", "A");
  *own.mutable_count_pages()->mutable_file_path() =
      numerlib::server::os_string_from_path(dir / "doc.pdf");
  // simple_pdf(4) wrote four pages, so a count of 4 shows the path in the count_pages member was
  // used.
  const numerel::ResponseWrapper counted = answer(state, own);
  EXPECT_EQ(counted.request_id(), "A");
  ASSERT_TRUE(counted.has_count_pages());
  EXPECT_EQ(counted.count_pages().page_count(), 4u);

  // The path sits in another member: the count gets an empty request, hence no extension.
  numerel::RequestWrapper other = request("/nmv/countpages", "B");
  *other.mutable_stamp()->mutable_file_path() =
      numerlib::server::os_string_from_path(dir / "doc.pdf");
  const numerel::ResponseWrapper refused = answer(state, other);
  EXPECT_EQ(refused.request_id(), "B");
  ASSERT_TRUE(refused.has_error());
  EXPECT_EQ(refused.error().error_code(), numerel::UnknownFileFormat);
}

// With no file path, the undo fails on the format before touching any file. It adds no notes and
// leaves nothing pending.
TEST_F(Dispatch, AnUndoWithoutAPathIsAnUnknownFileFormat) {
  const numerel::ResponseWrapper response = answer(state, request("/nmv/undo"));
  ASSERT_TRUE(response.has_error());
  EXPECT_EQ(response.error().error_code(), numerel::UnknownFileFormat);
  EXPECT_TRUE(response.error().notes().empty());
  EXPECT_FALSE(state.pending_save);
}

// The folder is built under XDG_DATA_HOME. Each of its three new levels must exist as a directory
// with permission bits exactly 0700.
TEST_F(Dispatch, TheUndoFolderIsCreatedPrivateInTheDataFolder) {
  const numerel::ResponseWrapper response = answer(state, request("/nmv/get_undo_dir", "u"));
  EXPECT_EQ(response.request_id(), "u");
  ASSERT_TRUE(response.has_undo_dir());
  const std::filesystem::path folder =
      numerlib::server::path_from_os_string(response.undo_dir().undo_dir());
  EXPECT_EQ(folder, data_home.path() / "TallowmereSoftware" / "Numerel" / "undo");
  for (const auto& created : {folder, folder.parent_path(), folder.parent_path().parent_path()}) {
    struct stat info {};
    ASSERT_EQ(::stat(created.c_str(), &info), 0) << created;
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u) << created;
  }
}

// A regular file where the first folder level should be makes creation fail. The reply is a bare
// Internal error.
TEST_F(Dispatch, AnUndoFolderThatCannotBeMadeIsInternalWithoutNotes) {
  // The data folder's place is taken by a file.
  testing::write_file(data_home / "TallowmereSoftware", "a file");
  const numerel::ResponseWrapper blocked = answer(state, request("/nmv/get_undo_dir"));
  ASSERT_TRUE(blocked.has_error());
  EXPECT_EQ(blocked.error().error_code(), numerel::Internal);
  EXPECT_TRUE(blocked.error().notes().empty());

  // No data folder can be named at all.
  ScopedEnv no_data("XDG_DATA_HOME", std::nullopt);
  // With neither variable given a value, no data folder can be derived, and the result is the same
  // bare Internal error.
  ScopedEnv no_home("HOME", std::nullopt);
  const numerel::ResponseWrapper unknown = answer(state, request("/nmv/get_undo_dir"));
  ASSERT_TRUE(unknown.has_error());
  EXPECT_EQ(unknown.error().error_code(), numerel::Internal);
  EXPECT_TRUE(unknown.error().notes().empty());
}

// Errors are captured to check which font collections failed. A null optional from dispatch means
// no reply is sent.
TEST_F(Dispatch, InitializeFontsReplacesTheMapAndIsNotAnswered) {
  platform::log::Capture capture(Level::Error);
  numerel::RequestWrapper wrapper = request("/nmv/initialize_fonts", "f");
  auto& fonts = *wrapper.mutable_initialize_fonts();
  (*fonts.mutable_ttf_path())["Times-Roman"] =
      numerlib::server::os_string_from_path("Times-New-Roman");
  (*fonts.mutable_ttf_path())["Helvetica-Bold"] =
      numerlib::server::os_string_from_path("Arial-Bold");
  *fonts.add_ttc_path() = numerlib::server::os_string_from_path("/fonts/cambria.ttc");
  // A collection that ships with the project's packages is split into the fonts folder.
  const std::filesystem::path collection = "/usr/share/ruby-prawn/fonts/DejaVuSans.ttc";
  // The second collection is added only when this system has it, so the test passes either way and
  // checks the split only where it can happen.
  const bool have_collection = std::filesystem::exists(collection);
  if (have_collection) *fonts.add_ttc_path() = numerlib::server::os_string_from_path(collection);
  EXPECT_FALSE(dispatch_request(state, wrapper));

  // Both TTF names are kept, mapped to the paths exactly as given.
  ASSERT_EQ(state.font_map.ttf_path.size(), 2u);
  EXPECT_EQ(numerlib::server::path_from_os_string(state.font_map.ttf_path.at("Helvetica-Bold")),
            "Arial-Bold");
  EXPECT_EQ(state.font_map.fonts_dir,
            data_home.path() / "TallowmereSoftware" / "Numerel" / "fonts");
  EXPECT_TRUE(std::filesystem::is_directory(state.font_map.fonts_dir));
  // A collection that is not split is logged and skipped.
  EXPECT_EQ(capture.messages(Level::Error, "numerengine::magick::fontmap"),
            std::vector<std::string>{"Failed to explode /fonts/cambria.ttc"});
  if (have_collection) {
    int fonts_written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(state.font_map.fonts_dir))
      fonts_written += entry.path().extension() == ".ttf" ? 1 : 0;
    EXPECT_GE(fonts_written, 2);
  }

  // Replaced as a whole, not merged.
  numerel::RequestWrapper empty = request("/nmv/initialize_fonts");
  // An empty request leaves an empty map, so the earlier entries are dropped rather than merged.
  EXPECT_FALSE(dispatch_request(state, empty));
  EXPECT_TRUE(state.font_map.ttf_path.empty());
}

TEST_F(Dispatch, MessagesAreLoggedAtTraceOnly) {
  numerel::RequestWrapper wrapper = request("/nmv/nothing", "t");
  std::string bytes = wrapper.SerializeAsString();
  // The span views bytes, which lives for the whole test, so the frame stays valid for both calls.
  const auto frame = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  {
    platform::log::Capture capture(Level::Trace);
    // handle_message parses the frame and returns the serialized reply. An unknown URI still gets
    // an error reply carrying the request id.
    std::optional<std::string> reply = handle_message(state, frame);
    ASSERT_TRUE(reply);
    numerel::ResponseWrapper response;
    ASSERT_TRUE(response.ParseFromString(*reply));
    EXPECT_EQ(response.request_id(), "t");
    const auto lines = capture.messages(Level::Trace, "numerengine::server");
    // At trace level exactly two lines are logged: the received request, including its URI, and
    // the response.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("Receieved message RequestWrapper {")) << lines[0];
    EXPECT_NE(lines[0].find("/nmv/nothing"), std::string::npos);
    EXPECT_TRUE(lines[1].starts_with("Responding with ResponseWrapper {")) << lines[1];
  }
  // At debug level the message is still handled and answered, but no trace line is captured.
  platform::log::Capture quieter(Level::Debug);
  EXPECT_TRUE(handle_message(state, frame));
  EXPECT_TRUE(quieter.messages(Level::Trace).empty());
}

}  // namespace
}  // namespace numerengine::server
