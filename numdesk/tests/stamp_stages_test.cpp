// The stamp run's stages driven through a fake pipeline, without engines or threads: replies in
// any order, a count that differs from the list's, a cancel with replies still owed, and
// engines that fail or are lost. The numbers expected are worked out by hand.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "errors/engine_exceptions.hpp"
#include "platform/utf8.hpp"
#include "pool/pool_exceptions.hpp"
#include "protocol/os_string_units.hpp"
#include "pool/pipelined_work.hpp"
#include "fake_job_pipeline.hpp"
#include "runs/stamp_stages.hpp"
#include "stamp_options.hpp"

namespace numdesk {
namespace {

using numdesk_test::FakePipeline;

std::string Utf8(const std::u16string& text) { return platform::utf16_to_bytes(text); }

// What the stages reported, one line per document in the order they came.
struct Outcomes final : StampOutcomes {
  void Stamped(RunDocument& document, const std::u16string& new_path, const StampSettings& numbers,
               const CutStamps&) override {
    const BatesRange range = numbers.GetBatesRange();
    lines.push_back(Utf8(document.path) + " " + range.begin + "-" + range.end +
                    (new_path.empty() ? "" : " as " + Utf8(new_path)));
  }
  void NotStamped(const RunDocument& document, const std::string& why) override {
    lines.push_back(Utf8(document.path) + ": " + why);
  }
  void WriteCutShort(const std::u16string& path) override { cut_short.push_back(Utf8(path)); }
  // The documents here are not on disk: a save is never seen before it is sent.
  CutShortSave CheckCutShortSave(const FileState&, const std::u16string& path,
                                 const std::u16string&) override {
    ADD_FAILURE() << "checked " << Utf8(path);
    return CutShortSave::kUnknown;
  }

  std::vector<std::string> lines;
  std::vector<std::string> cut_short;
};

struct Doc {
  std::string name;
  int listed;  // the list's count
  int pages;   // what the engine counts
};

std::vector<RunDocument> Listed(const std::vector<Doc>& docs) {
  std::vector<RunDocument> documents;
  for (const Doc& doc : docs)
    documents.push_back({nullptr, 0, platform::bytes_to_utf16("/d/" + doc.name), doc.listed});
  return documents;
}

JobPipeline::Completion Failed(std::exception_ptr failure) { return {0, {}, std::move(failure)}; }

// Stamps answer with the document's real count, everything else succeeds.
FakePipeline::Answer Engines(const std::vector<Doc>& docs) {
  return [docs](std::size_t key, const numerel::RequestWrapper& request) {
    JobPipeline::Completion done{0, {}, nullptr};
    if (request.uri() == "/nmv/stamp")
      done.reply.mutable_stamp()->set_page_count(static_cast<std::uint32_t>(docs[key].pages));
    return done;
  };
}

struct StagedRun {
  StagedRun(std::vector<Doc> listed, int engines, FakePipeline::Order order,
            FakePipeline::Answer answer, std::string name_pattern = {})
      : docs(std::move(listed)), pipeline(engines, order, std::move(answer)) {
    StampOptions options = BatesOptions("ABC000001");
    options.document_name_pattern = std::move(name_pattern);
    settings = std::make_unique<StampSettings>(options);
  }
  void Go(std::function<bool()> canceled = [] { return false; }) {
    StampStages stages(pipeline, settings, Listed(docs), outcomes);
    RunPipelined(pipeline, stages, canceled, std::chrono::milliseconds(0));
  }
  // The Bates numbers of the document's last stamp request, page by page.
  std::vector<std::string> LastStamp(std::size_t key) const {
    return StampTexts(pipeline.LastSent(key, "/nmv/stamp"));
  }

  std::vector<Doc> docs;
  FakePipeline pipeline;
  std::unique_ptr<StampSettings> settings;
  Outcomes outcomes;
};

using Order = FakePipeline::Order;
constexpr Order kOrders[] = {Order::kListOrder, Order::kLastFirst, Order::kOnePerWait};

TEST(StampStages, RepliesInAnyOrderAreReportedInListOrderWithListOrderNumbers) {
  const std::vector<Doc> docs = {{"a.pdf", 3, 3}, {"b.tif", 1, 1}, {"c.pdf", 2, 2}};
  for (const Order order : kOrders) {
    SCOPED_TRACE(static_cast<int>(order));
    StagedRun run(docs, 2, order, Engines(docs), "D[doc-number]");
    run.Go();
    EXPECT_EQ(run.outcomes.lines,
              (std::vector<std::string>{"/d/a.pdf 000001-000003 as /d/D1.pdf",
                                        "/d/b.tif 000004-000004 as /d/D2.tif",
                                        "/d/c.pdf 000005-000006 as /d/D3.pdf"}));
    EXPECT_EQ(run.LastStamp(2), (std::vector<std::string>{"ABC000005", "ABC000006"}));
    for (std::size_t key = 0; key < docs.size(); ++key)
      EXPECT_EQ(run.pipeline.Uris(key), (std::vector<std::string>{"/nmv/stamp", "/nmv/save"}));
    EXPECT_EQ(OsStringToWide(run.pipeline.LastSent(1, "/nmv/save").save().file_path()),
              u"/d/D2.tif");
    EXPECT_TRUE(run.pipeline.AllLoansEnded());
  }
}

// "a" has one page more than listed. Answered last first, "b" is saved before that is known
// and has its stamp taken back; answered in list order, "b" is discarded before its save.
TEST(StampStages, AWrongCountRenumbersEveryLaterDocumentTakingBackWhatWasSaved) {
  const std::vector<Doc> docs = {{"a.pdf", 1, 2}, {"b.pdf", 1, 1}};
  struct Case {
    Order order;
    std::vector<std::string> b_requests;
  };
  const Case cases[] = {
      {Order::kLastFirst, {"/nmv/stamp", "/nmv/save", "/nmv/undo", "/nmv/stamp", "/nmv/save"}},
      {Order::kListOrder, {"/nmv/stamp", "/nmv/stamp", "/nmv/save"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.order));
    StagedRun run(docs, 2, c.order, Engines(docs));
    run.Go();
    EXPECT_EQ(run.outcomes.lines,
              (std::vector<std::string>{"/d/a.pdf 000001-000002", "/d/b.pdf 000003-000003"}));
    EXPECT_EQ(run.pipeline.Uris(0),
              (std::vector<std::string>{"/nmv/stamp", "/nmv/stamp", "/nmv/save"}));
    EXPECT_EQ(run.pipeline.Uris(1), c.b_requests);
    EXPECT_EQ(run.LastStamp(0), (std::vector<std::string>{"ABC000001", "ABC000002"}));
    EXPECT_EQ(run.LastStamp(1), (std::vector<std::string>{"ABC000003"}));
    EXPECT_TRUE(run.pipeline.AllLoansEnded());
  }
}

// The cancel comes while the first three stamps are out and no reply has come. They are
// finished; "a", whose count is wrong, is not stamped again and says which number it leaves
// unused; "d" was never sent and is not reported, as no later document is.
TEST(StampStages, ACancelFinishesWhatWasSentAndExplainsEveryGap) {
  const std::vector<Doc> docs = {
      {"a.pdf", 1, 2}, {"b.pdf", 1, 1}, {"c.pdf", 1, 1}, {"d.pdf", 1, 1}};
  StagedRun run(docs, 3, Order::kLastFirst, Engines(docs));
  run.pipeline.silent_waits = 1;
  run.Go([&] { return run.pipeline.waits >= 1; });
  EXPECT_EQ(run.outcomes.lines,
            (std::vector<std::string>{
                "/d/a.pdf: 000001-000001 not used: It has 2 pages, not the 1 listed, and "
                "the run was canceled before it was stamped again.",
                "/d/b.pdf 000002-000002", "/d/c.pdf 000003-000003"}));
  EXPECT_EQ(run.pipeline.Uris(0), (std::vector<std::string>{"/nmv/stamp"}));
  EXPECT_TRUE(run.pipeline.Uris(3).empty());
  EXPECT_TRUE(run.pipeline.AllLoansEnded());
}

// A failed request fails its document alone, whether its write failed, its engine answered
// with an error or was lost; only an engine lost while it saved leaves a file to be opened
// again.
TEST(StampStages, AFailedOrLostEngineFailsOnlyItsDocument) {
  const std::vector<Doc> docs = {{"a.pdf", 1, 1}, {"b.pdf", 1, 1}};
  enum class How { kAtSend, kErrorReply, kEngineLost };
  struct Case {
    std::string failing_uri;
    How how;
    std::vector<std::string> cut_short;
    std::string why;
  };
  const std::string why = "It went wrong.";
  const Case cases[] = {
      {"/nmv/stamp", How::kAtSend, {}, "The pipe broke."},
      {"/nmv/save", How::kAtSend, {}, "The pipe broke."},
      {"/nmv/stamp", How::kEngineLost, {}, why},
      {"/nmv/save", How::kEngineLost, {"/d/a.pdf"}, why},
      {"/nmv/save", How::kErrorReply, {}, why},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing_uri + " " + std::to_string(static_cast<int>(c.how)));
    const auto failure = c.how == How::kEngineLost
                             ? std::make_exception_ptr(IoException(why, 0))
                             : std::make_exception_ptr(InternalErrorException(why));
    const FakePipeline::Answer engines = Engines(docs);
    const auto failing = [&](std::size_t key, const numerel::RequestWrapper& request) {
      return key == 0 && request.uri() == c.failing_uri;
    };
    StagedRun run(docs, 2, Order::kLastFirst,
                  [&](std::size_t key, const numerel::RequestWrapper& request) {
                    return failing(key, request) ? Failed(failure) : engines(key, request);
                  });
    if (c.how == How::kAtSend) run.pipeline.fails_to_send = failing;
    run.Go();
    EXPECT_EQ(run.outcomes.lines,
              (std::vector<std::string>{"/d/a.pdf: 000001-000001 not used: " + c.why,
                                        "/d/b.pdf 000002-000002"}));
    EXPECT_EQ(run.outcomes.cut_short, c.cut_short);
    EXPECT_TRUE(run.pipeline.AllLoansEnded());
    EXPECT_EQ(run.pipeline.idle(), 2) << "every engine given back or replaced";
  }
}

}  // namespace
}  // namespace numdesk
