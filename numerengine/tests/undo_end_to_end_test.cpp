// Undo through the engine's socket with the real protocol, after real stamps and saves: the
// file comes back byte for byte (cmp) one revision at a time, under its old name even when that
// is no UTF-8, a read-only file is refused as its save is, a file rewritten by qpdf is undone
// from its private data, and names that a crafted file records are refused. A save that fails
// leaves nothing for undo to do: the document is as it was.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sstream>
#include <thread>

#include "durable/journal_record.hpp"
#include "engine_fixtures.hpp"
#include "engine_process.hpp"
#include "numerel_test/file_size_limit.hpp"
#include "numerel_test/local_users.hpp"
#include "numerel_test/victim_and_attacker.hpp"
#include "platform/file.hpp"
#include "server/end_of_revision_marker.hpp"
#include "server/os_string.hpp"
#include "undo_fixtures.hpp"

namespace numerengine::testing {
namespace {

namespace fs = std::filesystem;
using numerlib::server::os_string_from_path;

// An engine serving one client, its files kept apart from the documents.
class Client : public EngineSession {
 public:
  // The engine keeps its folders (journals among them) in `data`, by default its own.
  explicit Client(const fs::path& engine_dir, const std::optional<fs::path>& data = std::nullopt)
      : EngineSession(engine_dir, {{"XDG_DATA_HOME", data.value_or(engine_dir / "data").string()},
                                   {"NUMERENGINE_LOG", "warn"}}) {}

  // Stamps the first `pages` pages with dodging, and labels them when asked.
  numerel::ResponseWrapper stamp(const fs::path& file, int first, int pages, bool labels,
                                 std::string_view prefix = "BATES") {
    numerel::RequestWrapper request;
    request.set_uri("/nmv/stamp");
    numerel::StampRequest& stamp = *request.mutable_stamp();
    *stamp.mutable_file_path() = os_string_from_path(file);
    for (int i = 0; i < pages; ++i) {
      numerel::StampSpec& spec = *stamp.add_stamp_specs();
      spec.set_text(fmt::format("{}{:04}", prefix, first + i));
      spec.set_location(i % 2 == 0 ? numerel::BottomRight : numerel::TopCenter);
      spec.set_font_size_in_points(11);
      spec.set_distance_in_points(10);
      spec.set_dodge(true);
      if (labels) stamp.add_page_labels()->set_label(fmt::format("{}{:04}", prefix, first + i));
    }
    stamp.set_font("Helvetica-Bold");
    stamp.set_vkmt_bates_num_begin(fmt::format("{}{:04}", prefix, first));
    stamp.set_vkmt_bates_num_end(fmt::format("{}{:04}", prefix, first + pages - 1));
    return send(request);
  }
};

bool same_bytes(const fs::path& a, const fs::path& b) {
  return run_tool("cmp", {"-s", a.string(), b.string()}).exit_code == 0;
}

std::optional<fs::path> undone_to(const numerel::ResponseWrapper& response) {
  if (!response.has_undo() || !response.undo().has_new_file_path()) return std::nullopt;
  return numerlib::server::path_from_os_string(response.undo().new_file_path());
}

class UndoServed : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(engine_dir);
    fs::create_directory(docs);
    client.emplace(engine_dir);
    ASSERT_TRUE(client->connected());
    qpdf_rewrite(undo_sample_pdf(true), {}, original);
    fs::copy_file(original, file);
  }

  // One stamp of every page and its save; the file's path afterwards.
  fs::path stamp_and_save(const fs::path& path, int first,
                          const std::optional<std::string>& new_name) {
    const numerel::ResponseWrapper stamped = client->stamp(path, first, 3, true);
    EXPECT_TRUE(stamped.has_stamp()) << stamped.DebugString();
    EXPECT_EQ(stamped.stamp().page_stamped_count(), 3u);
    const std::optional<fs::path> renamed =
        new_name ? std::optional(path.parent_path() / *new_name) : std::nullopt;
    const numerel::ResponseWrapper saved = client->save(renamed);
    EXPECT_TRUE(saved.has_save()) << saved.DebugString();
    return renamed.value_or(path);
  }

  TempDir dir;
  fs::path engine_dir = dir / "engine";
  fs::path docs = dir / "documents";
  fs::path original = dir / "original.pdf";
  fs::path file = docs / "doc.pdf";
  std::optional<Client> client;
};

TEST_F(UndoServed, StampSaveUndoGivesBackTheOriginalBytes) {
  for (const bool rename : {false, true}) {
    SCOPED_TRACE(rename ? "saved under a new name" : "saved under its name");
    const fs::path saved = stamp_and_save(
        file, 1, rename ? std::optional<std::string>("BATES0001.pdf") : std::nullopt);
    ASSERT_FALSE(same_bytes(saved, original));
    const numerel::ResponseWrapper undone = client->undo(saved);
    ASSERT_TRUE(undone.has_undo()) << undone.DebugString();
    EXPECT_EQ(undone_to(undone), rename ? std::optional(file) : std::nullopt);
    EXPECT_TRUE(same_bytes(file, original));
    EXPECT_EQ(folder_listing(docs), std::vector<std::string>{"doc.pdf"});
  }
}

// Resources or fonts given as a reference to object 0, which no file holds: the stamp and its
// save work, and undo in the same session cuts the update back to the original bytes.
TEST_F(UndoServed, ReferencesToObjectZeroAreUndoneByTheMarker) {
  const char* pages[] = {
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R /Resources 0 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R"
      " /Resources << /Font 0 0 R >> >>",
  };
  for (const char* page : pages) {
    SCOPED_TRACE(page);
    write_file(original, pdf_of_objects({"<< /Type /Catalog /Pages 2 0 R >>",
                                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page,
                                         stream_body("", "0 0 1 rg 20 20 100 100 re f")}));
    fs::copy_file(original, file, fs::copy_options::overwrite_existing);
    const numerel::ResponseWrapper stamped = client->stamp(file, 1, 1, false);
    ASSERT_TRUE(stamped.has_stamp()) << stamped.DebugString();
    ASSERT_TRUE(client->save(std::nullopt).has_save());
    EXPECT_NE(run_tool("pdftotext", {file.string(), "-"}).output.find("BATES0001"),
              std::string::npos);
    const numerel::ResponseWrapper undone = client->undo(file);
    ASSERT_TRUE(undone.has_undo()) << undone.DebugString();
    EXPECT_TRUE(same_bytes(file, original));
  }
}

// Pages whose content restores one graphics state more than it saves, or leaves states open:
// the stamp stands in a state of its own all the same, so poppler and mupdf both show it, with
// and without the dodge, and undo gives the original bytes back.
TEST_F(UndoServed, UnbalancedPageContentStillShowsTheStamp) {
  const std::string font =
      "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >>";
  const char* contents[] = {
      "q 0 0 1 RG 10 10 m 200 200 l S Q Q BT /F1 14 Tf 72 600 Td (one Q too many) Tj ET",
      "Q Q q 1 0 0 1 0 0 cm Q BT /F1 14 Tf 72 600 Td (two at the start) Tj ET",
      "q 0.2 0 0 0.2 300 300 cm q BT /F1 14 Tf 72 600 Td (left open) Tj ET",
  };
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"};
  for (int page = 0; page < 3; ++page)
    objects.push_back(
        fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                    "/Contents {} 0 R {} >>",
                    6 + page, font));
  for (const char* content : contents) objects.push_back(stream_body("", content));
  write_file(original, pdf_of_objects(objects));

  for (const bool dodge : {false, true}) {
    SCOPED_TRACE(dodge ? "dodged" : "not dodged");
    fs::copy_file(original, file, fs::copy_options::overwrite_existing);
    numerel::RequestWrapper request;
    request.set_uri("/nmv/stamp");
    numerel::StampRequest& stamp = *request.mutable_stamp();
    *stamp.mutable_file_path() = os_string_from_path(file);
    for (int page = 1; page <= 3; ++page) {
      numerel::StampSpec& spec = *stamp.add_stamp_specs();
      spec.set_text(fmt::format("UNBAL{:04}", page));
      spec.set_location(numerel::BottomRight);
      spec.set_font_size_in_points(12);
      spec.set_distance_in_points(10);
      spec.set_dodge(dodge);
    }
    stamp.set_font("Helvetica");
    ASSERT_TRUE(client->send(request).has_stamp());
    ASSERT_TRUE(client->save(std::nullopt).has_save());

    for (int page = 1; page <= 3; ++page) {
      const std::string number = fmt::format("UNBAL{:04}", page);
      const std::string n = std::to_string(page);
      const ToolRun poppler = run_tool("pdftotext", {"-f", n, "-l", n, file.string(), "-"});
      EXPECT_NE(poppler.output.find(number), std::string::npos) << "poppler, page " << page;
      const ToolRun mupdf =
          run_tool("mutool", {"draw", "-q", "-F", "txt", "-o", "-", file.string(), n});
      EXPECT_NE(mupdf.output.find(number), std::string::npos) << "mupdf, page " << page;
    }
    const numerel::ResponseWrapper undone = client->undo(file);
    ASSERT_TRUE(undone.has_undo()) << undone.DebugString();
    EXPECT_TRUE(same_bytes(file, original));
  }
}

// The states of the records in the engine's journal files that name `path`.
std::vector<std::string> journal_states(const fs::path& journals, const fs::path& path) {
  struct stat info {};
  std::vector<std::string> states;
  if (::stat(path.c_str(), &info) != 0) return states;
  for (unsigned number = 0;; ++number) {
    const fs::path file = journals / fmt::format("updates-{}.journal", number);
    if (!fs::exists(file)) break;
    const std::string bytes = read_file(file);
    for (std::size_t at = 0; at < bytes.size(); at += quirepdf::durable::kJournalSlotSize) {
      const auto record = quirepdf::durable::parse_journal_slot(
          bytes.substr(at, quirepdf::durable::kJournalSlotSize));
      if (record && record->device == info.st_dev && record->inode == info.st_ino)
        states.push_back(record->ended ? "ended" : record->saved ? "saved" : "begun");
    }
  }
  return states;
}

// A save's document is synced before the save is answered, and its record ends with that sync
// (its entry may go with the free ones at the end of the engine's journal file, which an
// engine that gets no request for a moment drops), without another save or the engine's end.
TEST_F(UndoServed, AnIdleEngineSyncsItsSavesAndEndsTheirRecords) {
  stamp_and_save(file, 1, std::nullopt);
  const fs::path journals = engine_dir / "data" / "TallowmereSoftware" / "Numerel" / "journals";
  const auto unended = [&] {
    return std::ranges::count_if(journal_states(journals, file),
                                 [](const std::string& state) { return state != "ended"; });
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (unended() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(unended(), 0);
  EXPECT_TRUE(fs::exists(journals / "updates-0.journal"));
  EXPECT_TRUE(client->count(file).has_count_pages());
}

// An engine killed half way through its save (for outgrowing its file size limit) leaves part of
// an update behind. The next undo takes that back first, and then finds no stamp of ours.
TEST_F(UndoServed, ASaveCutShortByItsEnginesDeathIsTakenBackByTheNextUndo) {
  std::optional<Client> dying;
  {
    numerel_test::ScopedFileSizeLimit limit(fs::file_size(file) + 200);
    fs::create_directory(dir / "dying");
    // Another engine of the same user: it shares the journals of the one that undoes.
    dying.emplace(dir / "dying", engine_dir / "data");
  }
  ASSERT_TRUE(dying->connected());
  ASSERT_TRUE(dying->stamp(file, 1, 3, true).has_stamp());
  ASSERT_TRUE(dying->save_goes_unanswered());
  ASSERT_GT(fs::file_size(file), fs::file_size(original));

  const numerel::ResponseWrapper undone = client->undo(file);
  ASSERT_TRUE(undone.has_error()) << undone.DebugString();
  EXPECT_EQ(undone.error().error_code(), numerel::NoUndoHistory);
  EXPECT_TRUE(same_bytes(file, original));
  EXPECT_EQ(folder_listing(docs), std::vector<std::string>{"doc.pdf"});
}

// The update that the save appends is recognised as ours whatever the file's form: its
// cross-reference data as a stream, or chained to the first-page table of a linearized file.
TEST_F(UndoServed, EveryFormIsCutBackByItsMarker) {
  for (const char* form : {"--object-streams=generate", "--linearize", "--qdf"}) {
    SCOPED_TRACE(form);
    qpdf_rewrite(undo_sample_pdf(true), {form}, original);
    fs::copy_file(original, file, fs::copy_options::overwrite_existing);
    const fs::path saved = stamp_and_save(file, 1, std::nullopt);
    ASSERT_NE(read_file(saved).find(server::kEndOfRevisionMarker), std::string::npos);
    const numerel::ResponseWrapper undone = client->undo(saved);
    ASSERT_TRUE(undone.has_undo()) << undone.DebugString();
    EXPECT_TRUE(same_bytes(file, original));
  }
}

// Texts of the stamp land in the update as strings (page labels, the private data); bytes that
// look like the end of a revision inside them are still our one update, cut back by its marker.
TEST_F(UndoServed, AnUpdateWhoseStringsHoldAnEndOfFileIsStillCutBack) {
  ASSERT_TRUE(client->stamp(file, 1, 3, true, "%%EOF ").has_stamp());
  ASSERT_TRUE(client->save(std::nullopt).has_save());
  const std::string saved = read_file(file);
  const std::size_t update = saved.find(server::kEndOfRevisionMarker);
  ASSERT_NE(update, std::string::npos);
  ASSERT_NE(saved.find("%%EOF", update), saved.rfind("%%EOF"))
      << "no end of file inside the update";

  const numerel::ResponseWrapper undone = client->undo(file);
  ASSERT_TRUE(undone.has_undo()) << undone.DebugString();
  EXPECT_TRUE(same_bytes(file, original));
}

TEST_F(UndoServed, TwoCyclesAreUndoneOneAtATimeAndThenThereIsNoHistory) {
  const fs::path first = stamp_and_save(file, 1, "BATES0001.pdf");
  const fs::path after_first = dir / "after-first.pdf";
  fs::copy_file(first, after_first);
  const fs::path second = stamp_and_save(first, 4, std::nullopt);

  const numerel::ResponseWrapper one = client->undo(second);
  ASSERT_TRUE(one.has_undo()) << one.DebugString();
  EXPECT_EQ(undone_to(one), std::nullopt);
  EXPECT_TRUE(same_bytes(first, after_first));

  const numerel::ResponseWrapper two = client->undo(first);
  ASSERT_TRUE(two.has_undo()) << two.DebugString();
  EXPECT_EQ(undone_to(two), file);
  EXPECT_TRUE(same_bytes(file, original));

  const numerel::ResponseWrapper three = client->undo(file);
  ASSERT_TRUE(three.has_error());
  EXPECT_EQ(three.error().error_code(), numerel::NoUndoHistory);
  EXPECT_TRUE(same_bytes(file, original));
  EXPECT_EQ(folder_listing(docs), std::vector<std::string>{"doc.pdf"});
}

TEST_F(UndoServed, AFileRewrittenByQpdfIsUndoneFromItsPrivateData) {
  const fs::path saved = stamp_and_save(file, 1, "BATES0001.pdf");
  const fs::path rewritten = dir / "rewritten.pdf";
  ASSERT_EQ(run_tool("qpdf", {saved.string(), rewritten.string()}).exit_code, 0);
  fs::rename(rewritten, saved);
  ASSERT_NE(run_tool("pdftotext", {saved.string(), "-"}).output.find("BATES0003"),
            std::string::npos);

  const numerel::ResponseWrapper undone = client->undo(saved);
  ASSERT_TRUE(undone.has_undo()) << undone.DebugString();
  EXPECT_EQ(undone_to(undone), file);
  EXPECT_EQ(folder_listing(docs), std::vector<std::string>{"doc.pdf"});
  EXPECT_TRUE(qpdf_checks_clean(file));
  EXPECT_EQ(run_tool("pdftotext", {file.string(), "-"}).output.find("BATES"), std::string::npos);
  const ToolRun info = run_tool("pdfinfo", {"-custom", file.string()});
  EXPECT_EQ(info.exit_code, 0);
  EXPECT_EQ(info.output.find("vkmt_bates"), std::string::npos) << info.output;
  EXPECT_EQ(qpdf_page_labels(file), qpdf_page_labels(original));
  const auto pages = render_gray(file);
  const auto expected = render_gray(original);
  ASSERT_EQ(pages.size(), expected.size());
  for (std::size_t i = 0; i < pages.size(); ++i)
    EXPECT_LT(differing_share(pages[i], expected[i]), 0.002) << "page " << i + 1;
}

// Marker bytes that are not followed by exactly one update of the engine's are never cut back
// to. A file without the engine's private data is left byte for byte.
TEST_F(UndoServed, MarkerBytesWithoutOneUpdateOfOursBehindThemAreNeverCut) {
  const fs::path stamped = stamp_and_save(file, 1, std::nullopt);
  const std::string stamped_bytes = read_file(stamped);
  const std::string plain = read_file(original);
  const std::string marker(server::kEndOfRevisionMarker);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a stamped file attached uncompressed",
       pdf_of_objects({"<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 4 0 R >> >>",
                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                       "<< /Names [(doc.pdf) 5 0 R] >>",
                       "<< /Type /Filespec /F (doc.pdf) /EF << /F 6 0 R >> >>",
                       stream_body("/Type /EmbeddedFile", stamped_bytes)})},
      {"a marker at the very end", plain + marker},
      {"a marker and no update", plain + marker + "% nothing of ours\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(file, c.bytes);
    ASSERT_EQ(run_tool("qpdf", {"--check", file.string()}).exit_code, 0);
    const numerel::ResponseWrapper undone = client->undo(file);
    ASSERT_TRUE(undone.has_error()) << undone.DebugString();
    EXPECT_EQ(undone.error().error_code(), numerel::NoUndoHistory);
    EXPECT_TRUE(read_file(file) == c.bytes) << "the file changed";
  }
}

// When bytes of another's follow the engine's update, its stamp is undone from the private data
// and the other's changes stay.
TEST_F(UndoServed, AnUpdateAfterOursIsKeptAndTheStampUndoneFromThePrivateData) {
  const struct {
    const char* name;
    void (*change)(const fs::path&);
  } cases[] = {
      {"another tool's update",
       [](const fs::path& path) { append_revision(path, "", "retitled by another tool"); }},
      {"bytes appended after the end",
       [](const fs::path& path) { write_file(path, read_file(path) + "\n% appended\n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::copy_file(original, file, fs::copy_options::overwrite_existing);
    const fs::path stamped = stamp_and_save(file, 1, std::nullopt);
    c.change(stamped);
    const std::string changed = read_file(stamped);

    const numerel::ResponseWrapper undone = client->undo(stamped);
    ASSERT_TRUE(undone.has_undo()) << undone.DebugString();
    EXPECT_TRUE(read_file(stamped).starts_with(changed)) << "the file was not appended to";
    EXPECT_TRUE(qpdf_checks_clean(stamped));
    EXPECT_EQ(run_tool("pdftotext", {stamped.string(), "-"}).output.find("BATES"),
              std::string::npos);
  }
}

TEST_F(UndoServed, RecordedNamesThatLeaveTheFolderAreRefused) {
  // Names of the same length as "original.pdf", so that the crafted files stay well formed.
  const fs::path named = docs / "original.pdf";
  fs::rename(file, named);
  for (const std::string crafted : {"../outer.pdf", "/tmp/abc.pdf"}) {
    for (const bool rewritten : {false, true}) {
      SCOPED_TRACE(crafted + (rewritten ? " in the private data" : " in the rename line"));
      const fs::path saved = stamp_and_save(named, 1, "BATES0001.pdf");
      if (rewritten) {
        ASSERT_EQ(run_tool("qpdf", {saved.string(), (dir / "r.pdf").string()}).exit_code, 0);
        fs::rename(dir / "r.pdf", saved);
      }
      std::string bytes = read_file(saved);
      const std::string recorded = rewritten ? "(original.pdf)" : "% File Renamed: original.pdf\n";
      const std::size_t at = bytes.find(recorded);
      ASSERT_NE(at, std::string::npos);
      bytes.replace(at, recorded.size(),
                    rewritten ? "(" + crafted + ")" : "% File Renamed: " + crafted + "\n");
      write_file(saved, bytes);
      const auto outside = folder_listing(dir.path());

      const numerel::ResponseWrapper undone = client->undo(saved);
      ASSERT_TRUE(undone.has_error()) << undone.DebugString();
      EXPECT_EQ(undone.error().error_code(), numerel::Corrupt);
      EXPECT_EQ(read_file(saved), bytes);
      EXPECT_EQ(folder_listing(docs), std::vector<std::string>{"BATES0001.pdf"});
      EXPECT_EQ(folder_listing(dir.path()), outside);
      EXPECT_FALSE(fs::exists("/tmp/abc.pdf"));
      fs::rename(saved, named);
    }
  }
}

// Runs as the unprivileged owner of the folder: an engine of its own undoes the file.
int undo_read_only_file(const char* folder) {
  const fs::path root(folder);
  Client client(root / "engine");
  if (!client.connected()) return 2;
  const numerel::ResponseWrapper undone = client.undo(root / "documents" / "doc.pdf");
  if (undone.has_error()) return 10 + static_cast<int>(undone.error().error_code());
  return undone.undo().has_new_file_path() ? 3 : 0;
}

// Refused as its save is: a read-only file is not replaced by a copy.
TEST_F(UndoServed, AReadOnlyFileIsRefusedAndStaysAsItWas) {
  stamp_and_save(file, 1, std::nullopt);
  client.reset();
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  const std::string stamped = read_file(file);
  fs::remove_all(engine_dir);
  fs::create_directory(engine_dir);
  const auto status = as_other_user(dir.path(), undo_read_only_file, dir.path().c_str());
  if (!status) GTEST_SKIP() << "needs an unprivileged user to make a file read-only";
  EXPECT_EQ(*status, 10 + numerel::Permission);
  EXPECT_EQ(read_file(file), stamped);
  struct stat now {};
  ASSERT_EQ(::stat(file.c_str(), &now), 0);
  EXPECT_EQ(now.st_mode & 07777, 0444u);
  EXPECT_EQ(folder_listing(docs), std::vector<std::string>{"doc.pdf"});
}

TEST_F(UndoServed, ANameThatIsNoUtf8ComesBackByteForByte) {
  const fs::path latin1 = docs / "caf\xe9.pdf";
  fs::rename(file, latin1);
  for (const bool rewritten : {false, true}) {
    SCOPED_TRACE(rewritten ? "from the private data" : "by the marker");
    const fs::path saved = stamp_and_save(latin1, 1, "BATES0001.pdf");
    EXPECT_NE(read_file(saved).find("% File Renamed: caf\xe9.pdf\n"), std::string::npos);
    if (rewritten) {
      ASSERT_EQ(run_tool("qpdf", {saved.string(), (dir / "r.pdf").string()}).exit_code, 0);
      fs::rename(dir / "r.pdf", saved);
    }
    const numerel::ResponseWrapper undone = client->undo(saved);
    ASSERT_TRUE(undone.has_undo()) << undone.DebugString();
    EXPECT_EQ(undone_to(undone), latin1);
    EXPECT_EQ(folder_listing(docs), std::vector<std::string>{"caf\xe9.pdf"});
    if (!rewritten) {
      EXPECT_TRUE(same_bytes(latin1, original));
    }
  }
}

// Runs as the unprivileged user: an engine of its own stamps the document and saves it under a
// new name. `lines` holds the engine's folder, the document and the new path, one a line.
// 0 when the save is refused with Permission.
int save_refused_as_other_user(const char* lines) {
  std::istringstream request(lines);
  std::string engine_dir, document, target;
  std::getline(request, engine_dir);
  std::getline(request, document);
  std::getline(request, target);
  Client client(engine_dir);
  if (!client.connected()) return 2;
  if (!client.stamp(document, 1, 3, true).has_stamp()) return 3;
  const numerel::ResponseWrapper saved = client.save(fs::path(target));
  if (!saved.has_error()) return 4;
  return saved.error().error_code() == numerel::Permission
             ? 0
             : 10 + static_cast<int>(saved.error().error_code());
}

TEST_F(UndoServed, ASaveThatCannotRenameLeavesTheDocumentAsItWas) {
  // Root may write any folder, so the saves run as an unprivileged user whose home is `home`.
  const fs::path home = dir / "home";
  const fs::path shared = dir / "shared";
  fs::create_directories(home / "engine");
  fs::create_directory(home / "docs");
  fs::create_directory(home / "locked");
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
  ASSERT_EQ(::chmod((home / "locked").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const struct {
    const char* name;
    fs::path document;
    fs::path target;
  } cases[] = {
      // Refused before anything is written.
      {"read-only target folder", home / "docs" / "doc.pdf", home / "locked" / "BATES0001.pdf"},
      // Refused only by the rename itself: in a sticky folder nobody moves another's file.
      {"another's file in a sticky folder", shared / "doc.pdf", shared / "BATES0001.pdf"},
  };
  for (const auto& c : cases) {
    fs::copy_file(original, c.document);
    ASSERT_EQ(::chmod(c.document.c_str(), 0666), 0);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string lines = fmt::format("{}\n{}\n{}", (home / "engine").string(),
                                          c.document.string(), c.target.string());
    const auto status = as_other_user(home, save_refused_as_other_user, lines.c_str());
    if (!status) GTEST_SKIP() << "needs an unprivileged user for folders that may not be written";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(same_bytes(c.document, original));
    EXPECT_FALSE(fs::exists(c.target));
  }
}

// Another user of the machine who may write a folder beside the victim's documents: a team
// folder of a group they share, or a sticky folder as /tmp. Both are real users made for the
// test; the victim's engine runs as the victim.
class ForeignJournal : public numerel_test::VictimAndAttackerTest {
 protected:
  void SetUp() override {
    VictimAndAttackerTest::SetUp();
    if (!Ready()) return;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    qpdf_rewrite(undo_sample_pdf(true), {}, original);
    fs::create_directories(home / "engine");
    for (const fs::path& path : {home, home / "engine"})
      ASSERT_EQ(::chown(path.c_str(), victim->uid(), victim->gid()), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
  }

  // A copy of `bytes` that the victim owns, as its own documents are.
  void victims_file(const fs::path& path, const std::string& bytes) {
    write_file(path, bytes);
    ASSERT_EQ(::chown(path.c_str(), victim->uid(), victim->gid()), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  }

  // A folder that others may write: the group's (setgid), or everyone's with the sticky bit.
  fs::path shared_folder(const std::string& name, bool sticky) {
    const fs::path folder = dir / name;
    fs::create_directory(folder);
    EXPECT_EQ(::chown(folder.c_str(), 0, team->gid()), 0);
    EXPECT_EQ(::chmod(folder.c_str(), sticky ? 01777 : 02770), 0);
    return folder;
  }

  // The attacker's journal for `document` in the form that the engine itself writes, naming
  // the file behind it, with `length` and the bytes that follow it as its update's opening;
  // without an opening, in the form of engines before.
  static std::string forged_journal(const fs::path& document, std::uint64_t length, bool opening) {
    struct stat info {};
    if (::stat(document.c_str(), &info) != 0) return {};
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::string text =
        fmt::format("quirepdf update journal{}\nlength {}\ndevice {}\ninode {}\n",
                    opening ? " 2\nstate begun" : "", length, info.st_dev, info.st_ino);
    if (opening) {
      const std::string follows = read_file(document).substr(length, 64);
      text += "opening ";
      for (const unsigned char c : follows) text += fmt::format("{:02x}", c);
      text += "\n";
    }
    return text + fmt::format("host {}\n", host);
  }

  // Runs the attacker's steps; true when they all worked.
  bool as_attacker(const std::function<bool()>& steps) {
    return attacker->run([&] { return steps() ? 0 : 1; }) == 0;
  }

  TempDir dir;
  fs::path home = dir / "victim";
  fs::path original = dir / "original.pdf";
};

// The name beside a document where engines once kept its journal, and where an attacker may
// put anything: no engine looks at it any more.
fs::path old_journal_name(const fs::path& document) {
  return document.parent_path() / ("." + document.filename().string() + ".save-journal");
}

// Writes `text` as a new file at `path` that everyone may read, so that the victim's engine can.
bool write_readable(const fs::path& path, const std::string& text) {
  auto made = platform::File::create_new(path, 0644);
  return made && made->write_all(text).has_value();
}

// A link in the team folder to a file in the victim's home, and a journal of length 0 for it:
// the victim's count through the link leaves the file whole, whatever it holds.
TEST_F(ForeignJournal, ALinkInATeamFolderWithAJournalNeverEmptiesItsTarget) {
  const fs::path team_folder = shared_folder("team", false);
  const struct {
    const char* name;
    std::string bytes;
    bool opening;
  } cases[] = {
      {"a document, journal as engines wrote them before", read_file(original), false},
      {"a document, journal with the document's opening", read_file(original), true},
      {"a file of another type, journal as engines wrote them before",
       "The victim's notes, not a PDF at all.\n", false},
      {"a file of another type, journal with its opening", "The victim's notes.\n", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = home / fmt::format("precious{}.dat", n);
    const fs::path link = team_folder / fmt::format("invoice{}.pdf", n++);
    victims_file(target, c.bytes);
    ASSERT_TRUE(as_attacker([&] {
      return ::symlink(target.c_str(), link.c_str()) == 0 &&
             write_readable(old_journal_name(link), forged_journal(target, 0, c.opening));
    }));
    const std::string journal = read_file(old_journal_name(link));

    const int counted = victim->run([&] {
      Client engine(home / "engine");
      if (!engine.connected()) return 2;
      engine.count(link);
      return 0;
    });
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(read_file(target), c.bytes) << "the victim's file was cut";
    EXPECT_EQ(read_file(old_journal_name(link)), journal);
  }
}

// In a sticky folder the attacker cannot touch the victim's documents but may put anything at
// their journals' names: forged journals cut nothing, and the victim still stamps, saves and
// undoes each document beside whatever sits at its journal's name, which stays as it was.
TEST_F(ForeignJournal, ForgedJournalsInAStickyFolderNeitherCutNorBlock) {
  const fs::path shared = shared_folder("shared", true);
  const std::string pdf = read_file(original);
  const struct {
    const char* name;
    std::string bytes;
    // The attacker's thing at the journal's name of `document`.
    std::function<bool(const fs::path& journal, const fs::path& document)> make;
  } cases[] = {
      {"a journal cutting into the last lines", pdf,
       [](const fs::path& journal, const fs::path& document) {
         return write_readable(journal,
                               forged_journal(document, fs::file_size(document) - 14, false));
       }},
      {"a journal cutting into the last lines, with their opening", pdf,
       [](const fs::path& journal, const fs::path& document) {
         return write_readable(journal,
                               forged_journal(document, fs::file_size(document) - 14, true));
       }},
      {"a journal of length 0 before a comment line", pdf + "% a note after the end\n",
       [](const fs::path& journal, const fs::path& document) {
         return write_readable(journal, forged_journal(document, 0, false));
       }},
      {"a journal of length 0 before NUL padding", pdf + std::string(4096, '\0'),
       [](const fs::path& journal, const fs::path& document) {
         return write_readable(journal, forged_journal(document, 0, false));
       }},
      {"an empty file", pdf,
       [](const fs::path& journal, const fs::path&) { return write_readable(journal, ""); }},
      {"a FIFO", pdf,
       [](const fs::path& journal, const fs::path&) {
         return ::mkfifo(journal.c_str(), 0666) == 0;
       }},
      {"a folder", pdf,
       [](const fs::path& journal, const fs::path&) {
         return ::mkdir(journal.c_str(), 0777) == 0;
       }},
      {"a link", pdf,
       [](const fs::path& journal, const fs::path&) {
         return ::symlink("/nonexistent/journal", journal.c_str()) == 0;
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path document = shared / fmt::format("report{}.pdf", n++);
    const fs::path journal = old_journal_name(document);
    victims_file(document, c.bytes);
    ASSERT_TRUE(as_attacker([&] { return c.make(journal, document); }));
    struct stat made {};
    ASSERT_EQ(::lstat(journal.c_str(), &made), 0);
    const fs::path before = dir / "before.pdf";
    write_file(before, c.bytes);

    const int status = victim->run([&] {
      Client engine(home / "engine");
      if (!engine.connected()) return 2;
      if (!engine.count(document).has_count_pages()) return 3;
      if (!same_bytes(document, before)) return 4;
      if (!engine.stamp(document, 1, 3, true).has_stamp()) return 5;
      if (!engine.save(std::nullopt).has_save()) return 6;
      if (!qpdf_checks_clean(document)) return 8;
      if (!engine.undo(document).has_undo()) return 9;
      return same_bytes(document, before) ? 0 : 10;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(same_bytes(document, before));
    struct stat after {};
    ASSERT_EQ(::lstat(journal.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, made.st_ino);
    EXPECT_EQ(after.st_uid, attacker->uid());
  }
}

// Runs as the victim: an engine of its own in `engine_dir`, with its folders in `data`, whose
// file size limit lets the file grow by `room` bytes, stamps `document` with `prefix` and dies
// at a write of its save. 0 when it died so.
int save_dies_at_a_write(const fs::path& engine_dir, const fs::path& data, const fs::path& document,
                         std::string_view prefix, rlim_t room) {
  std::error_code made;
  fs::create_directory(engine_dir, made);
  rlimit before{};
  if (made || ::getrlimit(RLIMIT_FSIZE, &before) != 0) return 2;
  const rlimit lowered{fs::file_size(document) + room, before.rlim_max};
  if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0) return 3;
  Client dying(engine_dir, data);
  if (::setrlimit(RLIMIT_FSIZE, &before) != 0 || !dying.connected()) return 4;
  if (!dying.stamp(document, 1, 3, true, prefix).has_stamp()) return 5;
  return dying.save_goes_unanswered() ? 0 : 6;
}

// The victim's save in a team folder is cut short through a link in the attacker's folder;
// its journal lies in the victim's own folder, out of the attacker's reach. While the attacker
// holds a read lock on the document, the victim's engines leave it as it is: a lock can only
// put the recovery off. Once the lock goes, opening the file by its own name takes the torn
// update back exactly.
TEST_F(ForeignJournal, AnAttackersReadLockOnlyPutsTheRecoveryOff) {
  const fs::path team_folder = shared_folder("team", false);
  ASSERT_EQ(::chmod(team_folder.c_str(), 02775), 0);
  const fs::path document = team_folder / "report.pdf";
  victims_file(document, read_file(original));
  const fs::path link = shared_folder("links", true) / "report link.pdf";
  ASSERT_TRUE(as_attacker([&] { return ::symlink(document.c_str(), link.c_str()) == 0; }));
  const fs::path data = home / "data";
  ASSERT_EQ(
      victim->run([&] { return save_dies_at_a_write(home / "dying", data, link, "TORN", 1000); }),
      0);
  const std::string torn = read_file(document);
  ASSERT_NE(torn, read_file(original));
  // The victim's count through an engine of its own that shares the dying one's folders; what
  // the engine logged.
  const auto count = [&] {
    const fs::path log = home / "count.log";
    EXPECT_EQ(victim->run([&] {
      Client engine(home / "engine", data);
      if (!engine.connected()) return 2;
      engine.count(document);
      write_file(log, engine.log());
      return 0;
    }),
              0);
    return read_file(log);
  };

  int locked[2];
  int release[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(release), 0);
  std::thread holder([&] {
    attacker->run([&] {
      ::close(release[1]);  // so that the test's closing of its own end lets go
      platform::UniqueFd reader(::open(document.c_str(), O_RDONLY | O_CLOEXEC));
      struct flock shared {};
      shared.l_type = F_RDLCK;
      shared.l_whence = SEEK_SET;
      if (!reader.valid() || ::fcntl(reader.get(), F_OFD_SETLK, &shared) != 0) return 1;
      char done = 'x';
      if (::write(locked[1], &done, 1) != 1) return 2;
      // Held until the test lets go.
      (void)!::read(release[0], &done, 1);
      return 0;
    });
    ::close(locked[1]);  // the test's wait ends also when the attacker failed
  });
  char signal = 0;
  const bool held = ::read(locked[0], &signal, 1) == 1;
  if (held) count();
  ::close(release[1]);
  holder.join();
  ::close(locked[0]);
  ::close(release[0]);
  ASSERT_TRUE(held) << "the attacker could not lock the document";
  EXPECT_EQ(read_file(document), torn) << "a recovery ran under the attacker's lock";

  const std::string log = count();
  EXPECT_TRUE(same_bytes(document, original)) << "the cut-short save was not taken back: " << log;
  EXPECT_TRUE(qpdf_checks_clean(document));
  EXPECT_EQ(folder_listing(team_folder), std::vector<std::string>{"report.pdf"});
}

}  // namespace
}  // namespace numerengine::testing
