// Files whose bytes were lost to zeros, as an update cut back while it was still being written
// leaves them, through the engine's socket: the count and the stamp refuse each by naming the
// damaged place, and leave the file as it was (cmp). qpdf confirms every one is damaged, and
// its listing of the undamaged file confirms the object and offset named.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <regex>

#include "engine_fixtures.hpp"
#include "engine_process.hpp"
#include "server/end_of_revision_marker.hpp"
#include "server/os_string.hpp"
#include "stamp_fixtures.hpp"

namespace numerengine::testing {
namespace {

namespace fs = std::filesystem;

class DamagedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.emplace(dir.path(), std::vector<std::string>{"run-server", socket.string()},
                   std::map<std::string, std::optional<std::string>>{
                       {"XDG_DATA_HOME", (dir / "data").string()}, {"NUMERENGINE_LOG", "error"}});
    client = connect_when_listening(socket);
    ASSERT_TRUE(client);
  }

  numerel::ResponseWrapper send(numerel::RequestWrapper request) {
    return exchange(*client, request);
  }

  numerel::ResponseWrapper stamp_every_page(const fs::path& file, int pages) {
    numerel::RequestWrapper wrapper;
    wrapper.set_uri("/nmv/stamp");
    std::vector<numerel::StampSpec> specs;
    for (int i = 0; i < pages; ++i)
      specs.push_back(stamp_spec(fmt::format("DMG{:06}", i + 1), numerel::BottomCenter));
    *wrapper.mutable_stamp() = stamp_request(file, specs);
    return send(wrapper);
  }

  numerel::ResponseWrapper save() {
    numerel::RequestWrapper wrapper;
    wrapper.set_uri("/nmv/save");
    wrapper.mutable_save();
    return send(wrapper);
  }

  TempDir dir;
  fs::path socket = dir / "engine.sock";
  std::optional<EngineProcess> engine;
  std::optional<platform::LocalStream> client;
};

std::string zeroed(std::string bytes, std::size_t from, std::size_t to) {
  EXPECT_TRUE(from < to && to <= bytes.size());
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(to), '\0');
  return bytes;
}

// The offset after the file's last "startxref".
std::size_t last_startxref(const std::string& bytes) {
  const auto keyword = bytes.rfind("startxref");
  return std::stoul(bytes.substr(keyword + 9));
}

// "object/generation: uncompressed; offset = N" lines of qpdf --show-xref, as number -> offset.
std::map<std::string, std::string> qpdf_offsets(const fs::path& file) {
  const CheckedRun run = run_checked({"qpdf", "--show-xref", file.string()});
  std::map<std::string, std::string> offsets;
  const std::regex line(R"((\d+)/\d+: uncompressed; offset = (\d+))");
  for (std::sregex_iterator it(run.out.begin(), run.out.end(), line), end; it != end; ++it)
    offsets[(*it)[1]] = (*it)[2];
  return offsets;
}

TEST_F(DamagedFile, ZerosAreRefusedByNameAndTheFileStaysAsItWas) {
  // A stamped file of 12 pages: the original in classic form, then our update with its objects
  // and its cross-reference stream.
  const fs::path stamped = dir / "stamped.pdf";
  qpdf_rewrite(simple_pdf(12), {"--object-streams=disable"}, stamped);
  const std::string original = read_file(stamped);
  ASSERT_TRUE(stamp_every_page(stamped, 12).has_stamp());
  ASSERT_TRUE(save().has_save());
  const std::string whole = read_file(stamped);
  const std::size_t xref = last_startxref(whole);
  const std::size_t kMarker = server::kEndOfRevisionMarker.size();
  ASSERT_GT(xref, original.size());
  const std::map<std::string, std::string> offsets = qpdf_offsets(stamped);
  // Where the update's objects begin, and the original's page tree root, which the update
  // does not list again.
  const std::size_t first_new = whole.rfind('\n', whole.find(" 0 obj", original.size())) + 1;
  const std::size_t tree = whole.rfind('\n', whole.find(" 0 obj\n<< /Count 12")) + 1;
  const struct {
    const char* name;
    std::size_t from, to;  // the zeroed bytes
    // What the refusal names besides "damaged"; an object's number and offset are checked
    // against qpdf's listing and the zeroed bytes instead.
    std::vector<std::string> named;
  } cases[] = {
      // The update's objects lost, its cross-reference stream and end still there: the
      // damage of a save that an opener cut back while it ran.
      {"update's objects zeroed", first_new, xref - 200, {}},
      {"cross-reference stream zeroed",
       xref,
       whole.size() - 40,
       {"cross-reference data", "offset " + std::to_string(xref), "zeros"}},
      {"an object of the original zeroed", tree, whole.find("endobj", tree), {}},
      // Only the marker in front of the update is left; zeros right behind the end, with
      // nothing written there, would be padding.
      {"update and end zeroed",
       original.size() + kMarker,
       whole.size(),
       {fmt::format("{} zero bytes", whole.size() - original.size() - kMarker), "update", "lost"}},
  };
  const std::regex object_named(
      R"(object (\d+) of .* is listed at offset (\d+), but the bytes there are zeros)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "damaged.pdf";
    const std::string bytes = zeroed(whole, c.from, c.to);
    write_file(file, bytes);
    EXPECT_NE(run_checked({"qpdf", "--check", file.string()}).exit_code, 0)
        << "qpdf finds nothing wrong with the damaged file";
    numerel::ResponseWrapper count = send(count_request(file, "count"));
    numerel::ResponseWrapper stamp = stamp_every_page(file, 12);
    for (const numerel::ResponseWrapper* refused : {&count, &stamp}) {
      ASSERT_TRUE(refused->has_error()) << refused->DebugString();
      EXPECT_EQ(refused->error().error_code(), numerel::Corrupt);
      const std::string message = refused->error().notes().at("message");
      EXPECT_NE(message.find("the file is damaged"), std::string::npos) << message;
      for (const std::string& named : c.named)
        EXPECT_NE(message.find(named), std::string::npos) << named << " in: " << message;
      if (!c.named.empty()) continue;
      std::smatch object;
      ASSERT_TRUE(std::regex_search(message, object, object_named)) << message;
      EXPECT_EQ(offsets.at(object[1]), object[2]) << message;
      const std::size_t offset = std::stoul(object[2]);
      EXPECT_TRUE(offset >= c.from && offset < c.to) << message;
    }
    EXPECT_EQ(read_file(file), bytes) << "a refused file changed";
    fs::remove(file);
  }
}

}  // namespace
}  // namespace numerengine::testing
