// The document list's contents without the page or its counting dialog: how a loaded list, a
// handed-over document and entered documents become rows, with counts from a scripted counter.
#include "checker/document_list_model.hpp"

#include <QCoreApplication>
#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "list/document_rows.hpp"

namespace numdesk {
namespace {

using nlohmann::json;

// Counts as scripted: every path has `pages[path]` pages (1 unless given), and a path with 0
// is left out as the checker leaves such files out. It may cancel or fail instead.
class ScriptedCounter : public DocumentCounter {
 public:
  // kCount fills in counts, kCancel returns false and leaves the result alone, and kFail throws
  // before anything is counted.
  enum class Outcome { kCount, kCancel, kFail };

  bool Count(const ListedDocuments& /*list*/, const QStringList& paths, bool /*expand*/,
             CheckedDocuments& result) override {
    ++calls;
    if (outcome == Outcome::kFail) throw std::runtime_error("No engine was found.");
    if (outcome == Outcome::kCancel) return false;
    // With pages {a: 4, empty: 0}, a gives 4, empty is skipped, and b defaults to 1.
    for (const QString& path : paths) {
      const std::uint32_t count = pages.contains(path) ? pages.at(path) : 1;
      if (count > 0) result.emplace_back(path, count);
    }
    return true;
  }

  Outcome outcome = Outcome::kCount;
  std::map<QString, std::uint32_t> pages;
  int calls = 0;
};

class DocumentListModelTest : public ::testing::Test {
 protected:
  // A row without a count shows as the path and a trailing space, for example "/d/a.pdf ".
  QStringList Rows() const {
    QStringList shown;
    for (int row = 0; row < model.GetCount(); ++row)
      shown.push_back(model.GetPath(row) + u' ' + model.GetPagesText(row));
    return shown;
  }

  DocumentRows rows{nullptr};
  DocumentListModel model{rows};
  ScriptedCounter counter;
};

TEST_F(DocumentListModelTest, ALoadedListIsCountedAnewOrStaysListedWithoutCounts) {
  using Outcome = ScriptedCounter::Outcome;
  struct Case {
    Outcome outcome;
    QStringList rows;
    QString failure;
  };
  const json list{"/d/a.pdf", "/d/empty.pdf", "/d/b.pdf"};
  const Case cases[] = {
      {Outcome::kCount, {"/d/a.pdf 4", "/d/b.pdf 1"}, {}},
      {Outcome::kCancel, {"/d/a.pdf ", "/d/empty.pdf ", "/d/b.pdf "}, {}},
      {Outcome::kFail, {"/d/a.pdf ", "/d/empty.pdf ", "/d/b.pdf "}, "No engine was found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    // The old row is put in first, so the expected rows show that LoadJson replaces the whole
    // list.
    model.InsertFirst(QStringLiteral("/old/row.pdf"), QStringLiteral("2"));
    counter.outcome = c.outcome;
    counter.pages = {{QStringLiteral("/d/a.pdf"), 4}, {QStringLiteral("/d/empty.pdf"), 0}};
    model.LoadJson(list, counter);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(model.TakeCountFailure(), c.failure);
    // TakeCountFailure hands over the failure once and then clears it.
    EXPECT_EQ(model.TakeCountFailure(), QString()) << "said once";
    // After a count, the page-less file is gone from the saved list. After a cancel or a failure,
    // the list saves just as it was loaded.
    const json saved = c.outcome == Outcome::kCount ? json{"/d/a.pdf", "/d/b.pdf"} : list;
    EXPECT_EQ(model.SaveJson(), saved);
  }
}

TEST_F(DocumentListModelTest, AListWithErrorsLoadsNothingAndAnEmptyOneNeedsNoEngine) {
  model.InsertFirst(QStringLiteral("/old/row.pdf"), QStringLiteral("2"));
  counter.outcome = ScriptedCounter::Outcome::kFail;
  // Clears any failure left over, so the empty loads below can be checked for none.
  model.TakeCountFailure();
  // A non-string entry and an object both throw json::type_error, before any row is touched.
  EXPECT_THROW(model.LoadJson(json{"/d/a.pdf", 5}, counter), json::type_error);
  EXPECT_THROW(model.LoadJson(json{{"first", json::array()}}, counter), json::type_error);
  EXPECT_EQ(Rows(), QStringList{"/old/row.pdf 2"}) << "the rows stay as they were";

  // Both an empty array and null load no rows. calls stays 0 even though the counter would throw,
  // which shows that no count was tried.
  for (const json& empty : {json::array(), json()}) {
    model.LoadJson(empty, counter);
    EXPECT_EQ(model.GetCount(), 0);
    EXPECT_EQ(model.TakeCountFailure(), QString());
  }
  EXPECT_EQ(counter.calls, 0);
  EXPECT_EQ(model.SaveJson(), json::array());
}

TEST_F(DocumentListModelTest, AHandedOverDocumentIsListedAloneCountedOnlyWhenItMustBe) {
  using Outcome = ScriptedCounter::Outcome;
  struct Case {
    const char* why;
    std::optional<std::int32_t> page_count;
    bool count;
    Outcome outcome;
    std::uint32_t pages;  // as the engines count it
    QString row;
    QString failure;
    int calls;
  };
  // A given page_count is used as is, so kFail never runs. With count false, the row is listed
  // without a count.
  const Case cases[] = {
      {"count given", 7, true, Outcome::kFail, 3, "/d/t.pdf 7", {}, 0},
      {"counted", {}, true, Outcome::kCount, 3, "/d/t.pdf 3", {}, 1},
      {"left out by the checker", {}, true, Outcome::kCount, 0, "/d/t.pdf ", {}, 1},
      {"not to count", {}, false, Outcome::kCount, 3, "/d/t.pdf ", {}, 0},
      {"cancelled", {}, true, Outcome::kCancel, 3, "/d/t.pdf ", {}, 1},
      {"no engine", {}, true, Outcome::kFail, 3, "/d/t.pdf ", "No engine was found.", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    model.InsertFirst(QStringLiteral("/old/row.pdf"), QStringLiteral("2"));
    // A fresh counter, so calls covers only this case.
    counter = ScriptedCounter();
    counter.outcome = c.outcome;
    counter.pages = {{QStringLiteral("/d/t.pdf"), c.pages}};
    // ReplaceWith returns the failure text; it is empty after a count and after a cancel.
    EXPECT_EQ(model.ReplaceWith(QStringLiteral("/d/t.pdf"), c.page_count, c.count, counter),
              c.failure);
    EXPECT_EQ(Rows(), QStringList{c.row});
    EXPECT_EQ(counter.calls, c.calls);
  }
}

TEST_F(DocumentListModelTest, AnEnteredDocumentListedAlreadyLeavesItsOldRow) {
  // Each insert goes to row 0, so the rows become a, b, c, d.
  for (const char* path : {"/d/d.pdf", "/d/c.pdf", "/d/b.pdf", "/d/a.pdf"})
    model.InsertFirst(QString::fromLatin1(path), QStringLiteral("1"));
  counter.pages = {{QStringLiteral("/d/a.pdf"), 5}, {QStringLiteral("/d/new.pdf"), 2}};
  // Entered before row 2: a leaves row 0, so they land from row 1 on.
  const std::optional<EnteredRows> entered = model.EnterCounted(
      {QStringLiteral("/d/a.pdf"), QStringLiteral("/d/new.pdf")}, 2, false, counter);
  ASSERT_TRUE(entered);
  // a leaves row 0, so position 2 (c) becomes 1. a and new go in there: b, a, new, c, d. The total
  // is 1+5+2+1+1 = 10.
  EXPECT_EQ(entered->first, 1);
  EXPECT_EQ(entered->count, 2);
  EXPECT_EQ(Rows(),
            (QStringList{"/d/b.pdf 1", "/d/a.pdf 5", "/d/new.pdf 2", "/d/c.pdf 1", "/d/d.pdf 1"}));
  EXPECT_EQ(model.GetTotalPages(), 10);

  // Past the end is the end; a cancelled count enters nothing.
  EXPECT_EQ(model.EnterCounted({QStringLiteral("/d/e.pdf")}, 99, false, counter)->first, 5);
  counter.outcome = ScriptedCounter::Outcome::kCancel;
  EXPECT_EQ(model.EnterCounted({QStringLiteral("/d/f.pdf")}, 0, false, counter), std::nullopt);
  EXPECT_EQ(model.GetCount(), 6);
}

}  // namespace
}  // namespace numdesk
